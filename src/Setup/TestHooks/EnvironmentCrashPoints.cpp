#include "Setup/TestHooks/EnvironmentCrashPoints.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "Setup/CrashPoints.h"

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

Target* gCrash = nullptr;
Target* gTerminate = nullptr;

void FromEnvironment(const char* point) {
  if (gCrash->Reached(point)) std::_Exit(137);
  if (!gTerminate->Reached(point)) return;
  if (RunTerminateAction()) return;
#ifndef _WIN32
  // As `kill PID` from outside: the process-wide signal, taken by whichever
  // thread waits for it.
  kill(getpid(), SIGTERM);
#endif
}

}  // namespace

void ArmCrashPointsFromEnvironment() {
  // Made once for the process's life and never freed: a point may be passed
  // by a worker while the process ends.
  if (!gCrash) gCrash = new Target("GS_TEST_CRASH_AT");
  if (!gTerminate) gTerminate = new Target("GS_TEST_TERM_AT");
  SetCrashPointHook(&FromEnvironment);
}
