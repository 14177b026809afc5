#pragma once
// The product's uninstaller, apart from the process it runs in: reads the
// installation log named on its command line or lying beside it, asks once,
// undoes the log's entries newest first (what the log may not name is
// refused, see Undo/LogScope.h) and tells what it could not remove.
//
//   uninstall.exe [/S] [/LOG=FILE] [LOGFILE]
//
// Exit status: 0 everything removed, 1 wrong command line, 2 cancelled,
// 3 something the log names was left (refused, failed, reached through a
// link), the log could not be read, another run holds the installation
// folder, or the uninstaller's own temporary copy could not be removed.
#include <functional>
#include <string>
#include <vector>

#include "Platform/SystemServices.h"
#include "Undo/UninstallView.h"

enum UninstallStatus : int {
  kUninstallRemoved = 0,
  kUninstallWrongUse = 1,
  kUninstallCancelled = 2,
  kUninstallFailed = 3,
};

struct UninstallerOptions {
  bool silent = false;  // /S: no question, no window
  std::string logFile;  // empty: the log beside the program
  std::string runLog;   // /LOG=FILE: every problem and the outcome
  std::string problem;  // a wrong command line, in a sentence
};

UninstallerOptions ParseUninstallerArguments(const std::vector<std::string>& arguments);

struct UninstallerContext {
  const SetupServices* services = nullptr;
  IUninstallView* view = nullptr;  // nullptr with /S
  // The uninstaller's file as the player started it (a copy in the
  // temporary folder runs in its place): it and its log go last.
  std::string programPath;
  // Its name relative to the installation folder, when setup-pack placed it
  // ("Editor\EditorUninstall.exe"); empty otherwise.
  std::string nameInFolder;
  // True when programPath cannot be deleted before the program's process ends.
  bool programRunsElsewhere = false;
  // Called once the outcome is known, before the program's own file is
  // deleted (the copy tells the started process and waits for its end).
  // What it answers, when anything, goes into the run's log: why the
  // program's file may stay.
  std::function<std::string(int status)> beforeOwnFile;
  // Why no temporary copy runs in the program's place, when none does: the
  // run's log says so (its own file then stays).
  std::string inPlaceReason;
  // The uninstaller's temporary copy when it could not be removed (it ran in
  // place instead): told, and the run ends with status 3.
  std::string copyLeft;
};

// The log beside the program: its name with the extension replaced by
// ".log", as the installer names it.
std::string LogBeside(const std::string& programPath);
// The installation folder of a log: its folder, less the folders of the
// uninstaller's name in it.
std::string InstallFolderOf(const std::string& logPath, const std::string& nameInFolder);

int RunUninstaller(const UninstallerOptions& options, const UninstallerContext& context);
