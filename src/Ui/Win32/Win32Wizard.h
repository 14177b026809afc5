#pragma once
// The wizard: a property sheet in wizard mode whose pages come from the
// dialog templates and whose rules come from the page logic.
#include <windows.h>

#include <atomic>

#include "Setup/SetupObject.h"

// Passes the copy worker's word that it finished a file to the copy page as
// a message, handled like a tick: the next file starts at once instead of on
// the next tick. Outlives the wizard, since a cancelled wizard may leave a
// worker running for a moment.
class CopyPageNotifier : public IWorkerListener {
 public:
  static constexpr UINT kWorkerFinished = WM_APP + 2;
  // One message for any number of files that end before the page gets to
  // it: each message costs the page a trip through its queue.
  void WorkerFinished() override {
    HWND page = page_.load();
    if (page && !pending_.exchange(true)) PostMessageW(page, kWorkerFinished, 0, 0);
  }
  // The page takes the message: a file that ends from now on posts again.
  void Taken() { pending_.store(false); }
  void SetPage(HWND page) { page_.store(page); }

 private:
  std::atomic<HWND> page_{nullptr};
  std::atomic<bool> pending_{false};
};

// True when the copy page finished the wizard, false when it was cancelled.
// typedDirectory: a folder the directory page offers in place of the
// script's (the command line's), or nullptr.
bool RunWin32Wizard(CSetupObject& setup, CopyPageNotifier& notifier,
                    const std::string* typedDirectory = nullptr);
