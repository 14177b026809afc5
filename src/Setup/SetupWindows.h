#pragma once
// The installer's own windows, as seen by the step sequence. The Win32 user
// interface implements them with real dialogs; the headless driver runs the
// same logic without windows (unattended installs, tests).
#include <string>

class CSetupObject;
struct CCdRom;

class ISetupWindows {
 public:
  virtual ~ISetupWindows() = default;
  // Modal wizard; its copy page runs steps 10 to 50. True when it ended with
  // Finish, false when it was cancelled.
  virtual bool RunWizard(CSetupObject& setup) = 0;
  // Modal result dialog after a successful installation; fills the ticks of
  // the finishing actions (SystemIntegration::actionStates).
  virtual void ShowResultDialog(CSetupObject& setup) = 0;
  // Insert-disc prompt: kIdOk once the disc was found (root filled), anything
  // else when cancelled.
  virtual int InsertDisc(CSetupObject& setup, const CCdRom& cd, std::string& root) = 0;
  // A folder given on the command line: the directory page offers it in
  // place of the script's.
  virtual void SetInstallDir(const std::string& /*directory*/) {}
};
