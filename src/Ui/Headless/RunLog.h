#pragma once
#include <cstdio>
#include <string>

#include "Common/AppFrame.h"

// Writes the run log: every message that would have been shown, every
// diagnostic line, and a final summary. Installs itself as the diagnostic
// sink for its lifetime and passes each line on to the previous sink.
class RunLog : public AppFrameFunctions {
 public:
  explicit RunLog(const std::string& path);
  ~RunLog() override;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  bool IsOpen() const { return file_ != nullptr; }
  void Write(const std::string& line);

 protected:
  void Emit(DiagLevel level, const char* line) override;

 private:
  FILE* file_ = nullptr;
  AppFrameFunctions* previous_;
};
