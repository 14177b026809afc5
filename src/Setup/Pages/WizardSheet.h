#pragma once
// The wizard as a whole: which pages it has, which buttons each enables, and
// what Cancel and the close box do.
#include <cstddef>
#include <vector>

class CSetupObject;
class CopyPageLogic;

enum class WizardPage { License, AllUsers, Directory, DirectX, Copy };

// Back and Next enabled (the copy page has neither, nor Finish; Cancel is
// always enabled).
struct WizardButtons {
  bool back = false;
  bool next = false;
  bool operator==(const WizardButtons& other) const {
    return back == other.back && next == other.next;
  }
};

// The cancel question, Yes/No with No as default; true on Yes.
bool ConfirmCancel(CSetupObject& setup);

class WizardSheetLogic {
 public:
  explicit WizardSheetLogic(CSetupObject& setup);

  // In order: the licence only for "Q:license", all users, directory,
  // DirectX only in DirectX mode 0, copy.
  const std::vector<WizardPage>& Pages() const { return pages_; }
  size_t PageIndex(WizardPage page) const;
  WizardButtons ButtonsFor(size_t activeIndex) const;
  // The licence page's box: Next stays disabled there until it is ticked.
  void SetLicenseAccepted(bool accepted) { licenseAccepted_ = accepted; }

  // The Cancel button or Esc on the active page: on the copy page only after
  // the question (no step runs while it is open); elsewhere at once. True
  // when the wizard closes as cancelled. copyPage is nullptr before the copy
  // page exists.
  bool OnCancel(size_t activeIndex, CopyPageLogic* copyPage);
  // The close box or Alt+F4: the question on every page.
  bool OnClose(CopyPageLogic* copyPage);

 private:
  bool AskHoldingTicks(CopyPageLogic* copyPage);
  CSetupObject& setup_;
  std::vector<WizardPage> pages_;
  bool licenseAccepted_ = false;
};
