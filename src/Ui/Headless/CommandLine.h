#pragma once
// The installer's command line and its exit status.
#include <string>
#include <vector>

struct UnattendedOptions {
  bool silent = false;         // "/S": no wizard, no dialogs
  bool verify = false;         // "/VERIFY": check the installed files, change nothing
  bool repair = false;         // "/REPAIR": copy the damaged and missing files again
  bool acceptLicense = false;  // "/ACCEPTLICENSE": the licence is accepted
  bool hasInstallDir = false;  // "/D=DIR" was given
  std::string installDir;
  std::string logFile;                 // "/LOG=FILE"
  std::string language;                // "/LANG=NAME": a string-table column, or ""
  std::vector<std::string> arguments;  // everything else (the package module)
  bool showUsage = false;              // "/?": the usage, and nothing installed
  std::string problem;                 // why the command line cannot be run, or ""
};

// The usage shown for "/?" and after a wrong command line.
const char* InstallerUsage();

// Switches are recognised without regard to case and are not counted as
// the package-module argument. "/D=" must come last: the rest of the command
// line, blanks included, is the directory. An unknown switch, a switch after
// "/D=", a second package or one that does not exist is a problem.
UnattendedOptions ParseCommandLine(const std::vector<std::string>& arguments);

// The process exit status for an installation result: 0 success (also after
// a DirectX error), 1 internal error, 2 cancelled, 3 error, 4 restart needed.
int ExitStatusFor(int result);
