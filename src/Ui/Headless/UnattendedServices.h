#pragma once
// The services an unattended install answers itself: message boxes without
// a user, and no restart of the computer.
#include <string>

#include "Platform/SystemServices.h"
#include "Ui/Headless/RunLog.h"

// Message boxes without a user: questions are answered Yes, everything else
// OK; each text goes to the run log (when there is one).
class SilentMessageBoxes : public IMessageBoxes {
 public:
  explicit SilentMessageBoxes(RunLog* log) : log_(log) {}
  int Show(const std::string& text, const std::string& caption, unsigned type) override;
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}

 private:
  RunLog* log_;
};

// An unattended install never restarts the computer; it reports the need
// through its exit status instead.
class NoRestartSession : public ISessionControl {
 public:
  explicit NoRestartSession(RunLog* log) : log_(log) {}
  bool RequestRestart() override;

 private:
  RunLog* log_;
};
