#pragma once
// The installer's windows without windows: the same page logic as the real
// wizard, shown in memory. Every page keeps its defaults (the directory may
// be given), the copy page runs its work back to back, the result dialog is
// closed without choices, and the insert-disc prompt keeps looking for the
// disc for a while.
#include <chrono>
#include <functional>
#include <string>

#include "Setup/SetupWindows.h"

class HeadlessWindows : public ISetupWindows {
 public:
  using Sleeper = std::function<void(std::chrono::milliseconds)>;

  // The disc prompt looks for the disc every discPollPeriod, discTimeout /
  // discPollPeriod times (at least once). sleep waits between two looks; tests
  // pass one that returns at once, so no test depends on the clock.
  explicit HeadlessWindows(std::chrono::milliseconds discTimeout = std::chrono::seconds(60),
                           std::chrono::milliseconds discPollPeriod = std::chrono::seconds(2),
                           Sleeper sleep = nullptr)
      : discTimeout_(discTimeout), discPollPeriod_(discPollPeriod), sleep_(std::move(sleep)) {}

  // The directory typed into the directory page (unattended "/D=").
  void SetInstallDir(const std::string& directory) override {
    installDir_ = directory;
    hasInstallDir_ = true;
  }

  // Cancels a headless install as the wizard's Cancel would (natively on
  // SIGINT, SIGTERM or SIGHUP): the file in hand is stopped after its chunk,
  // and the run goes on to its roll-back. Any thread; not a signal handler.
  static void RequestCancel();

  bool RunWizard(CSetupObject& setup) override;
  void ShowResultDialog(CSetupObject& setup) override;
  int InsertDisc(CSetupObject& setup, const CCdRom& cd, std::string& root) override;

 private:
  std::chrono::milliseconds discTimeout_;
  std::chrono::milliseconds discPollPeriod_;
  Sleeper sleep_;
  std::string installDir_;
  bool hasInstallDir_ = false;
};
