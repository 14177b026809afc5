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
