/*
 * Formats diagnostic lines and hands them to whichever sink is installed. The default sink passes
 * each line to WriteDebugLine. CapturingAppFrame and LastDiagnostic install themselves when
 * constructed and put back the sink they replaced when destroyed, so nested lifetimes restore the
 * chain in reverse order.
 */
#include "Common/AppFrame.h"

#include <cstdio>
#include <cstring>

namespace {
AppFrameFunctions gDefaultSink;
AppFrameFunctions* gSink = &gDefaultSink;
}  // namespace

AppFrameFunctions* GAppFrame() { return gSink; }

AppFrameFunctions* SetAppFrame(AppFrameFunctions* sink) {
  AppFrameFunctions* previous = gSink;
  // A null argument reinstalls the default, so gSink is never null.
  gSink = sink ? sink : &gDefaultSink;
  return previous;
}

// vsnprintf is given 512 bytes, so it writes at most 511 characters and returns the full would-be
// length; the buffer has one spare byte for the zero after the line feed.
void AppFrameFunctions::VFormatLine(DiagLevel level, const char* format, va_list args) {
  // 511 characters at most, then the line feed.
  char line[kDiagLineSize + 1];
  int n = vsnprintf(line, kDiagLineSize, format, args);
  // A negative result is a formatting error and leaves only the line feed.
  if (n < 0) n = 0;
  // For a 600-character message n is 600 and is clamped to 511: line[511] becomes the line feed
  // and line[512] the terminating zero.
  if (n > kDiagLineSize - 1) n = kDiagLineSize - 1;
  line[n] = '\n';
  line[n + 1] = 0;
  Emit(level, line);
}

#define GS_FORWARD(level)           \
  va_list args;                     \
  va_start(args, format);           \
  VFormatLine(level, format, args); \
  va_end(args)

void AppFrameFunctions::LogF(const char* format, ...) { GS_FORWARD(DiagLevel::Log); }
void AppFrameFunctions::WarningF(const char* format, ...) { GS_FORWARD(DiagLevel::Warning); }
void AppFrameFunctions::ErrorF(const char* format, ...) { GS_FORWARD(DiagLevel::Error); }

void AppFrameFunctions::ErrorAt(const char* file, int line, const char* message) {
  ErrorF("%s(%d) : %s", file, line, message);
}

void AppFrameFunctions::AssertionFailed(const char* file, int line, const char* expression) {
  ErrorF("%s(%d) : Assertion failed '%s'", file, line, expression);
}

void AppFrameFunctions::Emit(DiagLevel, const char* line) { WriteDebugLine(line); }

CapturingAppFrame::CapturingAppFrame() : previous_(SetAppFrame(this)) {}
CapturingAppFrame::~CapturingAppFrame() { SetAppFrame(previous_); }

void CapturingAppFrame::Emit(DiagLevel level, const char* line) {
  std::string text(line);
  // Only one final line feed is removed; a carriage return stays in the stored text.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  lines.push_back(text);
  levels.push_back(level);
}

bool CapturingAppFrame::Contains(const std::string& line) const {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

LastDiagnostic::LastDiagnostic() : previous_(SetAppFrame(this)) {}
LastDiagnostic::~LastDiagnostic() { SetAppFrame(previous_); }

void LastDiagnostic::Emit(DiagLevel level, const char* line) {
  // Log lines are dropped. A later warning or error replaces an earlier one, and every trailing
  // line feed and carriage return is stripped.
  if (level == DiagLevel::Log) return;
  last_ = line;
  while (!last_.empty() && (last_.back() == '\n' || last_.back() == '\r')) last_.pop_back();
}

std::string LastDiagnostic::Take() {
  std::string line;
  // Swapping leaves last_ empty, so a second Take with no new diagnostic returns an empty string.
  line.swap(last_);
  return line;
}
