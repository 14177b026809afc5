#include "Setup/CrashPoints.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Target {
  std::string name;
  long count = 0;
};

const Target& ConfiguredTarget() {
  static const Target target = [] {
    Target t;
    const char* value = std::getenv("GS_TEST_CRASH_AT");
    if (!value) return t;
    const char* colon = std::strrchr(value, ':');
    if (!colon) return t;
    t.name.assign(value, colon);
    t.count = std::strtol(colon + 1, nullptr, 10);
    return t;
  }();
  return target;
}

std::atomic<long> gHits{0};

}  // namespace

void CrashPoint(const char* name) {
  const Target& target = ConfiguredTarget();
  if (target.count <= 0 || target.name != name) return;
  if (++gHits == target.count) std::_Exit(137);
}
