#include "Ui/Headless/HeadlessWindows.h"

#include <thread>

#include "Platform/SystemServices.h"
#include "Setup/Pages/CopyPage.h"
#include "Setup/Pages/DirectXPage.h"
#include "Setup/Pages/DirectoryPage.h"
#include "Setup/Pages/DiscPrompt.h"
#include "Setup/Pages/ResultDialog.h"
#include "Setup/Pages/WindowTree.h"
#include "Setup/Pages/WizardSheet.h"
#include "Setup/SetupObject.h"
#include "Ui/Headless/HeadlessViews.h"
#include "Ui/Headless/MemoryDialog.h"

namespace {
// Each page as the wizard shows it: created, localized, left with Next.
bool AllUsersPage(CSetupObject& setup) {
  MemoryDialog page = MemoryTemplates::AllUsersPage();
  page.SetChecked(ControlId::kAllUsersCheck, setup.installForAllUsers != 0);
  LocalizeWindowTree(setup, page, page.Root());
  setup.installForAllUsers = page.Checked(ControlId::kAllUsersCheck) ? 1 : 0;
  return true;
}

bool DirectoryPage(CSetupObject& setup, const std::string* typed) {
  MemoryDialog page = MemoryTemplates::DirectoryPage();
  HeadlessDirectoryView view(page, setup.Services().bitmaps);
  DirectoryPageLogic logic(setup, view);
  logic.Init();
  LocalizeWindowTree(setup, page, page.Root());
  if (typed) view.SetPathText(*typed);
  // Nobody can choose another directory: a refused one cancels the install.
  return logic.Next();
}

bool DirectXPage(CSetupObject& setup) {
  MemoryDialog page = MemoryTemplates::DirectXPage();
  page.SetChecked(ControlId::kDirectXCheck, setup.installDirectX != 0);
  page.SetControlText(ControlId::kDirectXVersion, DirectXVersionText(setup));
  LocalizeWindowTree(setup, page, page.Root());
  setup.installDirectX = page.Checked(ControlId::kDirectXCheck) ? 1 : 0;
  return true;
}

void CopyPage(CSetupObject& setup) {
  MemoryDialog page = MemoryTemplates::CopyPage();
  HeadlessCopyView view(page);
  CopyPageLogic logic(setup, view);
  logic.Init();
  LocalizeWindowTree(setup, page, page.Root());
  // The timer's work back to back; while a file is copied, wait for the
  // worker instead of ticking.
  while (logic.Tick() != CopyPageLogic::TickOutcome::Finished) {
    if (setup.step == STEP_COPY) setup.WaitForWorker();
  }
  logic.OnDestroy();
}
}  // namespace

bool HeadlessWindows::RunWizard(CSetupObject& setup) {
  WizardSheetLogic sheet(setup);
  for (WizardPage page : sheet.Pages()) {
    switch (page) {
      case WizardPage::AllUsers:
        if (!AllUsersPage(setup)) return false;
        break;
      case WizardPage::Directory:
        if (!DirectoryPage(setup, hasInstallDir_ ? &installDir_ : nullptr)) return false;
        break;
      case WizardPage::DirectX:
        if (!DirectXPage(setup)) return false;
        break;
      case WizardPage::Copy:
        CopyPage(setup);
        return true;
    }
  }
  return true;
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
  const auto deadline = std::chrono::steady_clock::now() + discTimeout_;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(discPollPeriod_);
    if (logic.OnTimer()) return kIdOk;
  }
  return kIdCancel;
}
