#include "Setup/CrashPoints.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

struct Target {
  std::string name;
  long count = 0;
  std::atomic<long> hits{0};
  // The Nth pass through the point NAME, for a variable "NAME:N".
  explicit Target(const char* variable) {
    const char* value = std::getenv(variable);
    const char* colon = value ? std::strrchr(value, ':') : nullptr;
    if (!colon) return;
    name.assign(value, colon);
    count = std::strtol(colon + 1, nullptr, 10);
  }
  bool Reached(const char* point) { return count > 0 && name == point && ++hits == count; }
};

void (*gTerminateAction)() = nullptr;

}  // namespace

void SetTerminateAction(void (*action)()) { gTerminateAction = action; }

void CrashPoint(const char* name) {
  static Target crash("GS_TEST_CRASH_AT");
  static Target terminate("GS_TEST_TERM_AT");
  if (crash.Reached(name)) std::_Exit(137);
  if (!terminate.Reached(name)) return;
  if (gTerminateAction) {
    gTerminateAction();
    return;
  }
#ifndef _WIN32
  // As `kill PID` from outside: the process-wide signal, taken by whichever
  // thread waits for it.
  kill(getpid(), SIGTERM);
#endif
}
