#pragma once
// The process-wide diagnostic sink. Every line is formatted into 512 bytes
// (at most 511 characters), gets a line feed and goes to the debugger output
// on Windows, or to standard error natively when that has been enabled.
// Nothing here is ever shown to the user.

#include <cstdarg>
#include <string>
#include <vector>

enum class DiagLevel { Log, Warning, Error };

class AppFrameFunctions {
 public:
  virtual ~AppFrameFunctions() = default;

  void LogF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WarningF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ErrorF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // "%s(%d) : %s": an internal error at a source position.
  void ErrorAt(const char* file, int line, const char* message);
  // "%s(%d) : Assertion failed '%s'".
  void AssertionFailed(const char* file, int line, const char* expression);

  void VFormatLine(DiagLevel level, const char* format, va_list args);
  // Passes a finished line (line feed included) to this sink's output.
  void EmitLine(DiagLevel level, const char* line) { Emit(level, line); }

 protected:
  // Receives the finished line, line feed included.
  virtual void Emit(DiagLevel level, const char* line);
};

// Maximum bytes of one formatted line, the terminating zero included.
constexpr int kDiagLineSize = 512;

// The sink in use; never null. Tests replace it with a capturing sink.
AppFrameFunctions* GAppFrame();
// Installs a sink (nullptr restores the default) and returns the previous one.
AppFrameFunctions* SetAppFrame(AppFrameFunctions* sink);

// Native builds: diagnostic lines go to standard error only when enabled.
void EnableDiagnosticsOnStderr(bool enable);

// Low-level output of one finished line (debugger output or standard error);
// implemented once per platform.
void WriteDebugLine(const char* line);
bool DiagnosticsOnStderr();

// Records every line; installs itself for its lifetime.
class CapturingAppFrame : public AppFrameFunctions {
 public:
  CapturingAppFrame();
  ~CapturingAppFrame() override;
  // Lines without their final line feed.
  std::vector<std::string> lines;
  std::vector<DiagLevel> levels;
  bool Contains(const std::string& line) const;
  void Clear() {
    lines.clear();
    levels.clear();
  }

 protected:
  void Emit(DiagLevel level, const char* line) override;

 private:
  AppFrameFunctions* previous_;
};

// Keeps the last warning or error line instead of printing it, so that a
// tool can tell a failure in one line with its reason. Installs itself for
// its lifetime.
class LastDiagnostic : public AppFrameFunctions {
 public:
  LastDiagnostic();
  ~LastDiagnostic() override;
  LastDiagnostic(const LastDiagnostic&) = delete;
  LastDiagnostic& operator=(const LastDiagnostic&) = delete;
  // The last warning or error line since the last Take (without its line
  // end), then forgets it.
  std::string Take();

 protected:
  void Emit(DiagLevel level, const char* line) override;

 private:
  AppFrameFunctions* previous_;
  std::string last_;
};

#define GS_DIAG_ERROR(message) GAppFrame()->ErrorAt(__FILE__, __LINE__, (message))
#define GS_ASSERT(expr) ((expr) ? (void)0 : GAppFrame()->AssertionFailed(__FILE__, __LINE__, #expr))
