/*
 * Answers message boxes without a user, with Yes for a yes/no type and OK otherwise, and turns
 * down every restart request. Each text is logged when a log exists.
 */
#include "Ui/Headless/UnattendedServices.h"

int SilentMessageBoxes::Show(const std::string& text, const std::string& caption, unsigned type) {
  const bool question = (type & 0xF) == kMbYesNo;
  if (log_)
    log_->Write("Message" + (caption.empty() ? std::string() : " [" + caption + "]") + ": " + text +
                (question ? " -> Yes" : ""));
  return question ? kIdYes : kIdOk;
}

bool NoRestartSession::RequestRestart() {
  if (log_) log_->Write("Restart needed (not requested in an unattended install)");
  return false;
}
