#include "Ui/Headless/HeadlessWindows.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "Platform/SystemServices.h"
#include "Setup/SetupObject.h"

namespace {
std::mutex gCancelLock;
bool gCancelRequested = false;
CSetupObject* gRunning = nullptr;  // the install whose copy a cancel stops
}  // namespace

void HeadlessWindows::RequestCancel() {
  std::lock_guard<std::mutex> lock(gCancelLock);
  gCancelRequested = true;
  if (gRunning) gRunning->RequestStop();
}

bool HeadlessWindows::RunWizard(CSetupObject& setup) {
  // The copy page's contract, driven without a timer: start at step 10, run
  // one step after the other, and wait for the worker while it copies.
  if (hasInstallDir_) setup.installDir = installDir_;
  auto cancelled = [&setup](bool running) {
    std::lock_guard<std::mutex> lock(gCancelLock);
    gRunning = running ? &setup : nullptr;
    return gCancelRequested;
  };
  if (cancelled(true)) {
    cancelled(false);
    return false;
  }
  setup.step = STEP_COPY_BEGIN;
  bool finished = true;
  for (;;) {
    const bool more = setup.Step();
    if (!more || setup.step == STEP_RESULT) break;
    if (setup.step == STEP_COPY) setup.WaitForWorker();
    if (cancelled(true)) {
      finished = false;
      break;
    }
  }
  cancelled(false);
  setup.StopWorker();
  return finished;
}

void HeadlessWindows::ShowResultDialog(CSetupObject& setup) {
  for (auto& state : setup.actionStates) state = 0;
}

int HeadlessWindows::InsertDisc(CSetupObject& setup, const CCdRom& cd, std::string& root) {
  const int64_t period = discPollPeriod_.count() > 0 ? discPollPeriod_.count() : 1;
  const int64_t looks = std::max<int64_t>(1, discTimeout_.count() / period);
  for (int64_t i = 0; i < looks; ++i) {
    if (sleep_) sleep_(discPollPeriod_);
    else std::this_thread::sleep_for(discPollPeriod_);
    if (setup.FindDisc(cd, root)) return kIdOk;
  }
  return kIdCancel;
}
