#include <windows.h>

#include <atomic>
#include <cstdio>

#include "Common/AppFrame.h"

namespace {
std::atomic<bool> gOnStderr{false};
}

void EnableDiagnosticsOnStderr(bool enable) { gOnStderr = enable; }
bool DiagnosticsOnStderr() { return gOnStderr; }

// The debugger output always gets the line; tools may also ask for stderr.
void WriteDebugLine(const char* line) {
  OutputDebugStringA(line);
  if (gOnStderr) std::fputs(line, stderr);
}
