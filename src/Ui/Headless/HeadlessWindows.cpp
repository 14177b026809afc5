#include "Ui/Headless/HeadlessWindows.h"

#include <thread>

#include "Platform/SystemServices.h"
#include "Setup/SetupObject.h"

bool HeadlessWindows::RunWizard(CSetupObject& setup) {
  // The copy page's contract, driven without a timer: start at step 10, run
  // one step after the other, and wait for the worker while it copies.
  if (hasInstallDir_) setup.installDir = installDir_;
  setup.step = STEP_COPY_BEGIN;
  for (;;) {
    const bool more = setup.Step();
    if (!more || setup.step == STEP_RESULT) break;
    if (setup.step == STEP_COPY) setup.WaitForWorker();
  }
  setup.StopWorker();
  return true;
}

void HeadlessWindows::ShowResultDialog(CSetupObject& setup) {
  for (auto& state : setup.actionStates) state = 0;
}

int HeadlessWindows::InsertDisc(CSetupObject& setup, const CCdRom& cd, std::string& root) {
  const auto deadline = std::chrono::steady_clock::now() + discTimeout_;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(discPollPeriod_);
    if (setup.FindDisc(cd, root)) return kIdOk;
  }
  return kIdCancel;
}
