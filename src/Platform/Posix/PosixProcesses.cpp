/*
 * Natively, each finishing action and the Windows installer run become one log line through the
 * application frame. StartCommand, OpenDocument and RunAndWait report failure, while
 * RunWithArguments reports a normal exit.
 */
#include "Common/AppFrame.h"
#include "Platform/Posix/PosixServices.h"

bool PosixProcesses::StartCommand(const std::string &commandLine) {
  GAppFrame()->LogF("Finishing action not started natively: %s", commandLine.c_str());
  return false;
}

bool PosixProcesses::OpenDocument(const std::string &path, const std::string &) {
  GAppFrame()->LogF("Finishing action not opened natively: %s", path.c_str());
  return false;
}

bool PosixProcesses::RunAndWait(const std::string &path) {
  GAppFrame()->LogF("Finishing action not run natively: %s", path.c_str());
  return false;
}

IProcesses::RunOutcome PosixProcesses::RunWithArguments(const std::string &program,
                                                        const std::vector<std::string> &,
                                                        uint32_t &exitCode) {
  GAppFrame()->LogF("Windows installer not run natively: %s", program.c_str());
  // The code is set on this path too, so the installer step reads as exited with code 0.
  exitCode = 0;
  return RunOutcome::Exited;
}
