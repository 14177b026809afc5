/*
 * Builds the wizard's page order from the run and the script, enables Back and Next per page, and
 * asks before cancelling. Cancel before the last page closes at once. On the copy page, and for
 * the close box, the question is asked while a TickHold keeps copy steps from running.
 */
#include "Setup/Pages/WizardSheet.h"

#include "Setup/Pages/CopyPage.h"
#include "Setup/SetupObject.h"

namespace {
// Makes the second button, No, the default, so Enter alone does not cancel.
constexpr unsigned kMbDefaultButton2 = 0x100;
}

bool ConfirmCancel(CSetupObject& setup) {
  return setup.ShowMessage(setup.LocalizedText("SETUP_STR_CANCEL_SETUP_VERIFY"),
                           kMbYesNo | kMbIconQuestion | kMbDefaultButton2) == kIdYes;
}

WizardSheetLogic::WizardSheetLogic(CSetupObject& setup) : setup_(setup) {
  // A repair has nothing to ask: its folder and files are known.
  if (setup.run.mode != RunMode::Repair) {
    if (!setup.licenseFile.empty()) pages_.push_back(WizardPage::License);
    pages_.push_back(WizardPage::AllUsers);
    pages_.push_back(WizardPage::Directory);
    if (setup.directxMode == DirectXMode::Dialog) pages_.push_back(WizardPage::DirectX);
  }
  pages_.push_back(WizardPage::Copy);
}

size_t WizardSheetLogic::PageIndex(WizardPage page) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i] == page) return i;
  return pages_.size();
}

WizardButtons WizardSheetLogic::ButtonsFor(size_t activeIndex) const {
  WizardButtons buttons;
  // The copy page can neither go back nor on.
  const bool last = activeIndex + 1 >= pages_.size();
  buttons.back = activeIndex > 0 && !last;
  buttons.next = !last && (pages_[activeIndex] != WizardPage::License || licenseAccepted_);
  return buttons;
}

bool WizardSheetLogic::AskHoldingTicks(CopyPageLogic* copyPage) {
  if (!copyPage) return ConfirmCancel(setup_);
  // The hold lasts until the function returns, covering the whole time the question is open.
  CopyPageLogic::TickHold hold(*copyPage);
  return ConfirmCancel(setup_);
}

bool WizardSheetLogic::OnCancel(size_t activeIndex, CopyPageLogic* copyPage) {
  if (activeIndex + 1 != pages_.size()) return true;
  return AskHoldingTicks(copyPage);
}

bool WizardSheetLogic::OnClose(CopyPageLogic* copyPage) { return AskHoldingTicks(copyPage); }
