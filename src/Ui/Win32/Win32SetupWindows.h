#pragma once
// The installer's windows for a player: the wizard as a property sheet, the
// result dialog and the insert-disc prompt, all over the page logic.
#include <memory>
#include <string>

#include "Setup/SetupWindows.h"

class Win32SetupWindows : public ISetupWindows {
 public:
  Win32SetupWindows();
  ~Win32SetupWindows() override;
  bool RunWizard(CSetupObject& setup) override;
  void ShowResultDialog(CSetupObject& setup) override;
  int InsertDisc(CSetupObject& setup, const CCdRom& cd, std::string& root) override;
  void SetInstallDir(const std::string& directory) override {
    installDir_ = directory;
    hasInstallDir_ = true;
  }

 private:
  std::string installDir_;  // from the command line
  bool hasInstallDir_ = false;
  std::shared_ptr<class CopyPageNotifier> notifier_;
};
