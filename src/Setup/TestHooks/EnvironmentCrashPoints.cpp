#include "Setup/TestHooks/EnvironmentCrashPoints.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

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

Target* gHold = nullptr;
std::string* gHoldRelease = nullptr;

bool FileExists(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}

// Held until the release file appears or the run asks the worker to stop;
// a test that never releases costs two minutes, never a hung run.
void HoldFromEnvironment(const char* point, const std::function<bool()>& stopping) {
  if (!gHold->Reached(point)) return;
  if (!gHoldRelease->empty()) {
    if (FILE* marker = std::fopen((*gHoldRelease + ".held").c_str(), "wb")) std::fclose(marker);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!stopping() && !(!gHoldRelease->empty() && FileExists(*gHoldRelease)) &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

void ArmCrashPointsFromEnvironment() {
  // Made once for the process's life and never freed: a point may be passed
  // by a worker while the process ends.
  if (!gCrash) gCrash = new Target("GS_TEST_CRASH_AT");
  if (!gTerminate) gTerminate = new Target("GS_TEST_TERM_AT");
  if (!gHold) gHold = new Target("GS_TEST_HOLD_AT");
  if (!gHoldRelease) {
    const char* release = std::getenv("GS_TEST_HOLD_RELEASE");
    gHoldRelease = new std::string(release ? release : "");
  }
  SetCrashPointHook(&FromEnvironment);
  SetHoldPointHook(&HoldFromEnvironment);
}
