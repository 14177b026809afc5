/*
 * Lines reach standard error only after EnableDiagnosticsOnStderr(true); until then they are
 * dropped.
 */
#include <atomic>
#include <cstdio>

#include "Common/AppFrame.h"

namespace {
std::atomic<bool> gOnStderr{false};
}

void EnableDiagnosticsOnStderr(bool enable) { gOnStderr = enable; }
bool DiagnosticsOnStderr() { return gOnStderr; }

void WriteDebugLine(const char* line) {
  if (gOnStderr) std::fputs(line, stderr);
}
