#pragma once
// The installer's windows without windows: the same page logic as the real
// wizard, shown in memory. Every page keeps its defaults (the directory may
// be given), the copy page runs its work back to back, the result dialog is
// closed without choices, and the insert-disc prompt keeps looking for the
// disc for a while.
#include <chrono>
#include <string>

#include "Setup/SetupWindows.h"

class HeadlessWindows : public ISetupWindows {
 public:
  explicit HeadlessWindows(std::chrono::milliseconds discTimeout = std::chrono::seconds(60),
                           std::chrono::milliseconds discPollPeriod = std::chrono::seconds(2))
      : discTimeout_(discTimeout), discPollPeriod_(discPollPeriod) {}

  // The directory typed into the directory page (unattended "/D=").
  void SetInstallDir(const std::string& directory) {
    installDir_ = directory;
    hasInstallDir_ = true;
  }

  bool RunWizard(CSetupObject& setup) override;
  void ShowResultDialog(CSetupObject& setup) override;
  int InsertDisc(CSetupObject& setup, const CCdRom& cd, std::string& root) override;

 private:
  std::chrono::milliseconds discTimeout_;
  std::chrono::milliseconds discPollPeriod_;
  std::string installDir_;
  bool hasInstallDir_ = false;
};
