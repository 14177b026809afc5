#include "Ui/Headless/HeadlessWindows.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

#include "Platform/SystemServices.h"
#include "Setup/Pages/CopyPage.h"
#include "Setup/Pages/DirectXPage.h"
#include "Setup/Pages/DirectoryPage.h"
#include "Setup/Pages/DiscPrompt.h"
#include "Setup/Pages/LicensePage.h"
#include "Setup/Pages/ResultDialog.h"
#include "Setup/Pages/WindowTree.h"
#include "Setup/Pages/WizardSheet.h"
#include "Setup/SetupObject.h"
#include "Ui/Headless/HeadlessViews.h"
#include "Ui/Headless/MemoryDialog.h"

namespace {
std::mutex gCancelLock;
bool gCancelRequested = false;
CSetupObject* gRunning = nullptr;  // the install whose copy a cancel stops

// Whether a cancel was asked for; marks the install as the one a cancel stops.
bool Cancelled(CSetupObject& setup, bool running) {
  std::lock_guard<std::mutex> lock(gCancelLock);
  gRunning = running ? &setup : nullptr;
  return gCancelRequested;
}

// Each page as the wizard shows it: created, localized, left with Next.
bool AllUsersPage(CSetupObject& setup) {
  MemoryDialog page = MemoryTemplates::AllUsersPage();
  page.SetChecked(ControlId::kAllUsersCheck, setup.Integration().installForAllUsers);
  LocalizeWindowTree(setup, page, page.Root());
  setup.Integration().installForAllUsers = page.Checked(ControlId::kAllUsersCheck);
  return true;
}

bool DirectoryPage(CSetupObject& setup, const std::string* typed) {
  MemoryDialog page = MemoryTemplates::DirectoryPage();
  HeadlessDirectoryView view(page, setup.Services().bitmaps);
  DirectoryPageLogic logic(setup, view);
  logic.Init();
  LocalizeWindowTree(setup, page, page.Root());
  if (typed) view.SetPathText(*typed);
  // Nobody can choose another directory: a refused one ends the install,
  // as an error when the folder itself can never be used.
  if (logic.Next()) return true;
  if (logic.FolderRefused()) setup.result = RESULT_ERROR;
  return false;
}

bool DirectXPage(CSetupObject& setup) {
  MemoryDialog page = MemoryTemplates::DirectXPage();
  page.SetChecked(ControlId::kDirectXCheck, setup.Integration().installDirectX);
  page.SetControlText(ControlId::kDirectXVersion, DirectXVersionText(setup));
  LocalizeWindowTree(setup, page, page.Root());
  setup.Integration().installDirectX = page.Checked(ControlId::kDirectXCheck);
  return true;
}

// True when the copy page finished, false when a cancel stopped it.
bool CopyPage(CSetupObject& setup) {
  MemoryDialog page = MemoryTemplates::CopyPage();
  HeadlessCopyView view(page);
  CopyPageLogic logic(setup, view);
  logic.Init();
  LocalizeWindowTree(setup, page, page.Root());
  // The timer's work back to back; while a file is copied, wait for the
  // worker instead of ticking.
  bool finished = true;
  while (logic.Tick() != CopyPageLogic::TickOutcome::Finished) {
    if (setup.CurrentStep() == STEP_COPY) setup.WaitForWorker();
    if (Cancelled(setup, true)) {
      finished = false;
      break;
    }
  }
  logic.OnDestroy();
  return finished;
}

// Nobody reads the licence: the command line must have accepted it, and the
// file must be there as it would be for a player.
bool LicensePage(CSetupObject& setup) {
  if (!LicenseAcceptedUnattended(setup)) return false;
  MemoryDialog page = MemoryTemplates::LicensePage();
  LicenseText license;
  if (!LoadLicense(setup, license)) return false;
  LocalizeWindowTree(setup, page, page.Root());
  page.SetControlText(ControlId::kLicenseText, license.text);
  page.SetChecked(ControlId::kLicenseAccept, true);
  return true;
}

bool RunPages(CSetupObject& setup, const std::string* typedDirectory) {
  WizardSheetLogic sheet(setup);
  for (WizardPage page : sheet.Pages()) {
    switch (page) {
      case WizardPage::License:
        if (!LicensePage(setup)) return false;
        break;
      case WizardPage::AllUsers:
        if (!AllUsersPage(setup)) return false;
        break;
      case WizardPage::Directory:
        if (!DirectoryPage(setup, typedDirectory)) return false;
        break;
      case WizardPage::DirectX:
        if (!DirectXPage(setup)) return false;
        break;
      case WizardPage::Copy:
        return CopyPage(setup);
    }
  }
  return true;
}
}  // namespace

void HeadlessWindows::RequestCancel() {
  std::lock_guard<std::mutex> lock(gCancelLock);
  gCancelRequested = true;
  if (gRunning) gRunning->Copies().RequestStop();
}

bool HeadlessWindows::RunWizard(CSetupObject& setup) {
  if (Cancelled(setup, true)) {
    Cancelled(setup, false);
    return false;
  }
  const bool finished = RunPages(setup, hasInstallDir_ ? &installDir_ : nullptr);
  Cancelled(setup, false);
  setup.Copies().Stop();
  return finished;
}

void HeadlessWindows::ShowResultDialog(CSetupObject& setup) {
  // Laid out like the real dialog, then closed without OK: nothing is chosen,
  // so no finishing action starts without a user.
  MemoryDialog dialog = MemoryTemplates::ResultDialog();
  ResultDialogLogic logic(setup, dialog, dialog, dialog.Root());
  logic.Init();
}

int HeadlessWindows::InsertDisc(CSetupObject& setup, const CCdRom& cd, std::string& root) {
  MemoryDialog dialog = MemoryTemplates::DiscPrompt();
  DiscPromptLogic logic(setup, cd, root, dialog, dialog, dialog.Root());
  logic.Init();
  const int64_t period = discPollPeriod_.count() > 0 ? discPollPeriod_.count() : 1;
  const int64_t looks = std::max<int64_t>(1, discTimeout_.count() / period);
  for (int64_t i = 0; i < looks; ++i) {
    if (sleep_)
      sleep_(discPollPeriod_);
    else
      std::this_thread::sleep_for(discPollPeriod_);
    if (logic.OnTimer()) return kIdOk;
  }
  return kIdCancel;
}
