// setup-check: reads a product directory's setup script, string table and
// CRC list the way the installer does and prints the setup model it gives,
// with a warning for every script line the installer would ignore.
//
// Exit status: 0 the script is valid, 1 it is invalid, 2 it cannot be read
// (or the command line is wrong).

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Tools/setup-check/ModelReport.h"
#include "Tools/setup-check/ProductCheck.h"
#include "Tools/setup-check/ScriptLint.h"

namespace {

const char kUsage[] =
    "usage: setup-check [--lang NAME] [--json] [--file-list FILE] DIR\n"
    "  DIR              directory holding setup.dat, setup.csv and setup.crc\n"
    "  --lang NAME      language of the texts: English (default), Czech, German,\n"
    "                   Spanish, French, Italian, Polish or Russian\n"
    "  --json           print the model as one JSON object\n"
    "  --file-list FILE the package's install file list (SETUP_FILE_LIST bytes)\n"
    "exit status: 0 valid script, 1 invalid script, 2 unreadable script\n";

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "setup-check: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

int Check(const SetupCheck::CheckOptions& options, bool json) {
  SetupCheck::ProductCheck check(options);
  const SetupCheck::LoadOutcome outcome = check.Run();
  if (outcome == SetupCheck::LoadOutcome::Unreadable) {
    std::fprintf(stderr, "setup-check: %s\n", check.Problem().c_str());
    return 2;
  }
  const bool valid = outcome == SetupCheck::LoadOutcome::Valid;
  const auto warnings = SetupCheck::LintScript(check);
  const std::string text = json ? SetupCheck::ModelJson(check, valid, warnings)
                                : SetupCheck::ModelSummary(check, valid, warnings);
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (!check.Problem().empty()) std::fprintf(stderr, "setup-check: %s\n", check.Problem().c_str());
  return valid ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  SetupCheck::CheckOptions options;
  bool json = false;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--lang" || arg == "--file-list") {
      if (++i == argc) return Usage(arg + " needs a value");
      (arg == "--lang" ? options.language : options.fileListPath) = argv[i];
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() != 1) return Usage("name one product directory");
  std::string name, suffix;
  if (!SetupCheck::FindLanguage(options.language, name, suffix))
    return Usage("the installer does not speak " + options.language);
  options.directory = operands[0];
  try {
    return Check(options, json);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "setup-check: %s\n", error.what());
    return 2;
  }
}
