#pragma once
// Unattended installs: the command-line switches, message boxes answered
// without a user, and the run log.
#include <cstdio>
#include <string>
#include <vector>

#include "Common/AppFrame.h"
#include "Platform/SystemServices.h"

struct UnattendedOptions {
  bool silent = false;         // "/S": no wizard, no dialogs
  bool hasInstallDir = false;  // "/D=DIR" was given
  std::string installDir;
  std::string logFile;                 // "/LOG=FILE"
  std::vector<std::string> arguments;  // everything else (the package module)
};

// Switches are recognised without regard to case and are not counted as
// the package-module argument. "/D=" must come last: the rest of the command
// line, blanks included, is the directory.
UnattendedOptions ParseCommandLine(const std::vector<std::string>& arguments);

// Writes the run log: every message that would have been shown, every
// diagnostic line, and a final summary. Installs itself as the diagnostic
// sink for its lifetime and passes each line on to the previous sink.
class RunLog : public AppFrameFunctions {
 public:
  explicit RunLog(const std::string& path);
  ~RunLog() override;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  bool IsOpen() const { return file_ != nullptr; }
  void Write(const std::string& line);

 protected:
  void Emit(DiagLevel level, const char* line) override;

 private:
  FILE* file_ = nullptr;
  AppFrameFunctions* previous_;
};

// Message boxes without a user: questions are answered Yes, everything else
// OK; each text goes to the run log (when there is one).
class SilentMessageBoxes : public IMessageBoxes {
 public:
  explicit SilentMessageBoxes(RunLog* log) : log_(log) {}
  int Show(const std::string& text, const std::string& caption, unsigned type) override;
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}

 private:
  RunLog* log_;
};

// An unattended install never restarts the computer; it reports the need
// through its exit status instead.
class NoRestartSession : public ISessionControl {
 public:
  explicit NoRestartSession(RunLog* log) : log_(log) {}
  bool RequestRestart() override;

 private:
  RunLog* log_;
};

// The process exit status for an installation result: 0 success (also after
// a DirectX error), 1 internal error, 2 cancelled, 3 error, 4 restart needed.
int ExitStatusFor(int result);
