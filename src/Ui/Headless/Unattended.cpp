/*
 * Turns the command line into unattended options and writes the run log. It answers message boxes
 * and restart requests without a user, logging each, and maps an installation result to an exit
 * status.
 */
#include "Ui/Headless/Unattended.h"

#include <cctype>

#include "Os/FileOps.h"
#include "Strings/TextUtil.h"

UnattendedOptions ParseCommandLine(const std::vector<std::string>& arguments) {
  UnattendedOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // Only the exact two-character switch counts, in either case: "/s" sets silent, while
    // "/Silent" passes through as an ordinary argument.
    if (arg.size() == 2 && StartsWithNoCase(arg, "/S")) {
      options.silent = true;
    } else if (StartsWithNoCase(arg, "/LOG=")) {
      options.logFile = arg.substr(5);
    } else if (StartsWithNoCase(arg, "/D=")) {
      options.hasInstallDir = true;
      options.installDir = arg.substr(3);
      // Everything after "/D=" is joined with single blanks and parsing stops there. For example,
      // {"/D=C:\My", "Apps"} gives "C:\My Apps".
      for (size_t j = i + 1; j < arguments.size(); ++j) options.installDir += " " + arguments[j];
      break;
    } else {
      options.arguments.push_back(arg);
    }
  }
  return options;
}

RunLog::RunLog(const std::string& path)
    : file_(std::fopen(FileOps::NativePath(path).c_str(), "wb")), previous_(SetAppFrame(this)) {}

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

int SilentMessageBoxes::Show(const std::string& text, const std::string& caption, unsigned type) {
  // Only the low four bits of type, the button set, decide whether the box is a yes/no question.
  const bool question = (type & 0xF) == kMbYesNo;
  if (log_) log_->Write("Message" + (caption.empty() ? std::string() : " [" + caption + "]") + ": " + text +
                        (question ? " -> Yes" : ""));
  return question ? kIdYes : kIdOk;
}

bool NoRestartSession::RequestRestart() {
  if (log_) log_->Write("Restart needed (not requested in an unattended install)");
  return false;
}

// Results 1 to 3 pass through unchanged and -1 becomes 4. Every other value, 0 included, gives 0.
int ExitStatusFor(int result) {
  switch (result) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case -1: return 4;
    default: return 0;
  }
}
