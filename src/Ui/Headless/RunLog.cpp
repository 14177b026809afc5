/*
 * Writes each line to the log file, adding a missing newline and flushing. For its lifetime it
 * chains diagnostic lines on to the sink it replaced, and destruction restores that sink.
 */
#include "Ui/Headless/RunLog.h"

#include "Os/FileOps.h"

RunLog::RunLog(const std::string& path)
    : file_(FileOps::OpenFile(path, "wb")), previous_(SetAppFrame(this)) {}

RunLog::~RunLog() {
  SetAppFrame(previous_);
  if (file_) std::fclose(file_);
}

void RunLog::Write(const std::string& line) {
  if (!file_) return;
  std::fputs(line.c_str(), file_);
  if (line.empty() || line.back() != '\n') std::fputc('\n', file_);
  std::fflush(file_);
}

void RunLog::Emit(DiagLevel level, const char* line) {
  Write(line);
  previous_->EmitLine(level, line);
}
