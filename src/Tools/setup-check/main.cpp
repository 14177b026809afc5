// setup-check: reads a product directory (setup.dat, setup.csv, setup.crc
// and payload/) or a package executable the way the installer does and
// prints the setup model it gives, with its findings: errors for lines the
// installer will not carry out as they read, warnings for what is worth a
// look.
//
// Exit status: 0 no errors, 1 errors (or an invalid script), 2 the script
// cannot be read or the command line is wrong.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Tools/setup-check/ModelReport.h"
#include "Tools/setup-check/ProductCheck.h"
#include "Tools/setup-check/ScriptLint.h"

namespace {

// Usage text; Usage prints it to stderr when the command line is wrong, and -h or --help prints it
// to stdout with exit status 0.
const char kUsage[] =
    "usage: setup-check [--lang NAME] [--json] [--strict] [--file-list FILE] DIR|PACKAGE.exe\n"
    "  DIR              a product directory: setup.dat, setup.csv, setup.crc and\n"
    "                   payload/ (the D lines and the CRC list are checked against it)\n"
    "  PACKAGE.exe      a package made by setup-pack: its script, table, file list\n"
    "                   and CRC list are read out of it and its files checked\n"
    "  --lang NAME      language of the texts: English (default), Czech, German,\n"
    "                   Spanish, French, Italian, Polish or Russian\n"
    "  --json           print the model as one JSON object (also when the script\n"
    "                   cannot be read: valid false, result and reason)\n"
    "  --strict         count warnings as errors\n"
    "  --file-list FILE the install file list (SETUP_FILE_LIST bytes) to check a\n"
    "                   directory against instead of payload/\n"
    "  --version        print the version\n"
    "exit status: 0 no errors, 1 errors or an invalid script, 2 unreadable script\n"
    "or a wrong command line\n";

// Returns 2, the status for a wrong command line, so that main can end with return Usage(...). An
// empty problem prints the usage text alone.
int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "setup-check: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

// Loads the script, lints it, applies --strict and prints one report. Returns 2 for an unreadable
// script, 1 for an invalid script or any error finding, and 0 otherwise.
int Check(const SetupCheck::CheckOptions& options, bool json, bool strict) {
  SetupCheck::ProductCheck check(options);
  const SetupCheck::LoadOutcome outcome = check.Run();
  // An unreadable script is not linted. With --json, stdout still gets one object, so a consumer
  // always has JSON to parse.
  if (outcome == SetupCheck::LoadOutcome::Unreadable) {
    std::fprintf(stderr, "setup-check: %s\n", check.Problem().c_str());
    if (json) {
      const std::string text = SetupCheck::UnreadableJson(check.Problem());
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return 2;
  }
  const bool valid = outcome == SetupCheck::LoadOutcome::Valid;
  // LintScript needs check.Run() to have been called, which happened just above.
  auto findings = SetupCheck::LintScript(check);
  bool errors = false;
  for (auto& finding : findings) {
    // --strict turns every finding into an error before the report is built, so the printed levels
    // match the exit status. For example, two warnings and no errors give exit 0, or 1 with
    // --strict.
    if (strict) finding.level = SetupCheck::Level::Error;
    errors = errors || finding.level == SetupCheck::Level::Error;
  }
  const std::string text = json ? SetupCheck::ModelJson(check, valid, findings)
                                : SetupCheck::ModelSummary(check, valid, findings);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // A readable load can still leave a problem. It goes to stderr after the report, so stdout
  // carries only the model.
  if (!check.Problem().empty()) std::fprintf(stderr, "setup-check: %s\n", check.Problem().c_str());
  return valid && !errors ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  SetupCheck::CheckOptions options;
  bool json = false;
  bool strict = false;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--strict") {
      strict = true;
    } else if (arg == "--lang" || arg == "--file-list") {
      // The pre-increment takes the next argument as the value. "--lang" given last stops here
      // instead of reading argv[argc].
      if (++i == argc) return Usage(arg + " needs a value");
      (arg == "--lang" ? options.language : options.fileListPath) = argv[i];
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("setup-check %s\n", GS_VERSION);
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      operands.push_back(arg);
    }
  }
  // Exactly one operand: none and two or more are both refused.
  if (operands.size() != 1) return Usage("name one product directory or package");
  std::string name, suffix;
  // The language is checked before anything is read, so an unknown name costs no loading.
  if (!SetupCheck::FindLanguage(options.language, name, suffix))
    return Usage("the installer does not speak " + options.language);
  std::error_code ec;
  // Only a regular file counts as a package. Anything else, including a path that does not exist,
  // is taken as a product directory.
  if (std::filesystem::is_regular_file(operands[0], ec)) {
    if (!options.fileListPath.empty())
      return Usage("--file-list goes with a directory, not a package");
    options.packagePath = operands[0];
  } else {
    options.directory = operands[0];
  }
  // Any std::exception from loading, linting or printing ends like an unreadable script: exit 2,
  // and with --json one object still reaches stdout.
  try {
    return Check(options, json, strict);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "setup-check: %s\n", error.what());
    if (json) {
      const std::string text = SetupCheck::UnreadableJson(error.what());
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return 2;
  }
}
