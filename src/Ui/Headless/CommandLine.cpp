/*
 * Turns the installer's argument list into UnattendedOptions and maps a setup result code to a
 * process exit status. ParseCommandLine walks the arguments once, matching switches without regard
 * to case. Only the first problem found is kept, because each check tests that problem is still
 * empty before writing it. "/D=" takes every later argument into the folder, and IsKnownSwitch
 * flags any known switch found among them. The checks that span several arguments run after the
 * loop.
 */
#include "Ui/Headless/CommandLine.h"

#include "Os/FileOps.h"
#include "Setup/Language.h"
#include "Setup/SetupObject.h"
#include "Strings/TextUtil.h"

const char* InstallerUsage() {
  // Read in a message box as well as on a terminal: no columns to line up.
  return "usage: setup.exe [/S] [/ACCEPTLICENSE] [/VERIFY | /REPAIR] [/LOG=FILE] [/LANG=NAME] "
         "[PACKAGE.exe] [/D=DIR]\n"
         "\n"
         "/S: install unattended, without dialogs; questions are answered Yes.\n"
         "/ACCEPTLICENSE: accept the product's licence agreement; /S installs a product "
         "that has one only with it.\n"
         "/VERIFY: check every installed file against the package; status 0 when all are "
         "intact, 3 otherwise.\n"
         "/REPAIR: copy the damaged and missing files again from the package.\n"
         "/LOG=FILE: write every message and a summary to FILE.\n"
         "/LANG=NAME: speak that language (English, German, Russian, ...), not the system's.\n"
         "PACKAGE.exe: install from that package instead of this program.\n"
         "/D=DIR: the destination folder (for /VERIFY and /REPAIR: the installed one, else the "
         "one the product's key records); it must come last and may hold blanks.\n"
         "/?: show this text.\n"
         "\n"
         "Exit status: 0 success, 1 internal error or a wrong command line, 2 cancelled, "
         "3 error, 4 restart needed.\n";
}

namespace {

// Repeats the loop's own switch tests but leaves out "/help", "--help" and unknown switches, so
// those after "/D=" silently join the folder text; "/S" must be exactly two characters, so
// "/Silent" is not known.
bool IsKnownSwitch(const std::string& arg) {
  return (arg.size() == 2 && StartsWithNoCase(arg, "/S")) || StartsWithNoCase(arg, "/LOG=") ||
         StartsWithNoCase(arg, "/LANG=") || StartsWithNoCase(arg, "/D=") ||
         EqualsNoCase(arg, "/VERIFY") || EqualsNoCase(arg, "/REPAIR") ||
         EqualsNoCase(arg, "/ACCEPTLICENSE") || arg == "/?";
}

}  // namespace

UnattendedOptions ParseCommandLine(const std::vector<std::string>& arguments) {
  UnattendedOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "/?" || EqualsNoCase(arg, "/help") || EqualsNoCase(arg, "--help")) {
      options.showUsage = true;
    } else if (arg.size() == 2 && StartsWithNoCase(arg, "/S")) {
      options.silent = true;
    } else if (StartsWithNoCase(arg, "/LOG=")) {
      options.logFile = arg.substr(5);
    } else if (EqualsNoCase(arg, "/ACCEPTLICENSE")) {
      options.acceptLicense = true;
    } else if (EqualsNoCase(arg, "/VERIFY")) {
      options.verify = true;
    } else if (EqualsNoCase(arg, "/REPAIR")) {
      options.repair = true;
    } else if (StartsWithNoCase(arg, "/LANG=")) {
      // The name is kept even when no language matches it; only problem reports that.
      options.language = arg.substr(6);
      if (!LanguageNamed(options.language) && options.problem.empty())
        options.problem =
            "Unknown language " + options.language + " (known: " + LanguageNames() + ")";
    } else if (StartsWithNoCase(arg, "/D=")) {
      options.hasInstallDir = true;
      options.installDir = arg.substr(3);
      // For example "/D=C:\My", "Games", "/S" gives installDir "C:\My Games /S", sets silent and
      // records the problem "/D= must come last: /S follows it".
      for (size_t j = i + 1; j < arguments.size(); ++j) {
        // A switch after "/D=" would silently become part of the folder.
        if (IsKnownSwitch(arguments[j]) && options.problem.empty())
          options.problem = "/D= must come last: " + arguments[j] + " follows it";
        // "/LOG=" and "/S" still take effect here, so a run that is refused for its command line
        // can still log quietly.
        if (StartsWithNoCase(arguments[j], "/LOG=")) options.logFile = arguments[j].substr(5);
        if (EqualsNoCase(arguments[j], "/S")) options.silent = true;
        options.installDir += " " + arguments[j];
      }
      // The inner loop has used up every remaining argument.
      break;
    } else if (arg.size() > 1 && arg[0] == '/' && !FileOps::FileExists(arg)) {
      // "/q", "/silent": a switch, not a package (natively a path may start with "/").
      if (options.problem.empty()) options.problem = "Unknown switch " + arg;
    } else {
      options.arguments.push_back(arg);
    }
  }
  // These checks run only when the loop found nothing, so the earliest complaint is the one
  // reported.
  if (options.problem.empty() && options.verify && options.repair)
    options.problem = "/VERIFY and /REPAIR exclude each other: a repair checks first";
  if (options.problem.empty() && options.arguments.size() > 1)
    options.problem = "One package only: " + options.arguments[0] + " and " + options.arguments[1];
  // Reached only with exactly one package, since two or more were already reported by count.
  if (options.problem.empty() && !options.arguments.empty() &&
      !FileOps::FileExists(options.arguments[0]))
    options.problem = "The package " + options.arguments[0] + " does not exist";
  return options;
}

int ExitStatusFor(int result) {
  switch (result) {
    case RESULT_INTERERR:
      return 1;
    case RESULT_CANCELUSER:
      return 2;
    case RESULT_ERROR:
      return 3;
    case RESULT_RESTART:
      return 4;
    default:
      return 0;  // RESULT_OK, RESULT_DIRECTX_ERROR and codes outside the table
  }
}
