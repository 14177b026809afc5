#pragma once
// What the uninstaller shows while it works: the question, a progress
// window and the outcome. The Win32 window implements it; unattended runs
// and tests use their own.
#include <cstddef>
#include <string>
#include <vector>

struct UninstallTexts {
  std::string caption;  // the window's title
  std::string heading;  // "Removing Vantor..."
  std::string cancel;   // the button while it works
  std::string close;    // the same button once it is done
};

class IUninstallView {
 public:
  virtual ~IUninstallView() = default;
  // The one question before anything is removed; true for Yes.
  virtual bool Ask(const std::string& question, const std::string& caption) = 0;
  // Opens the progress window.
  virtual void Begin(const UninstallTexts& texts) = 0;
  // done of total entries handled, current the one in hand. False once the
  // player has pressed Cancel.
  virtual bool Progress(size_t done, size_t total, const std::string& current) = 0;
  // Shows the outcome and what was left, and returns when the player closes
  // the window.
  virtual void Finish(const std::string& outcome, const std::vector<std::string>& left) = 0;
  // A message on its own (a log that cannot be read).
  virtual void Tell(const std::string& text, const std::string& caption) = 0;
  // Files that could not be removed yet, and what to do: true for Retry.
  virtual bool AskRetry(const std::string& /*text*/, const std::string& /*caption*/) {
    return false;
  }
};
