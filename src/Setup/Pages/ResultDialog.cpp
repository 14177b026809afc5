/*
 * Fills the result dialog's check boxes from the finishing actions and writes their ticks back on
 * OK. Init hides every box, shows one per offered action, localizes the texts, then moves OK below
 * the boxes and fits the dialog's height. StoreChoices copies each box's tick into actionStates at
 * the same index.
 */
#include "Setup/Pages/ResultDialog.h"

#include <algorithm>

#include "Setup/Pages/WindowTree.h"
#include "Setup/SetupObject.h"

namespace {
// An action line: kind, ":", default mark, "|", base, "|", file, "|", caption.
constexpr size_t kMarkIndex = 2;
constexpr size_t kFileIndex = 6;
}  // namespace

const int ResultDialogLogic::kActionBoxes[kBoxCount] = {
    IDC_ACTION_0, IDC_ACTION_1, IDC_ACTION_2, IDC_ACTION_3, IDC_ACTION_4,
    IDC_ACTION_5, IDC_ACTION_6, IDC_ACTION_7, IDC_ACTION_8, IDC_ACTION_9};

ResultDialogLogic::ResultDialogLogic(CSetupObject& setup, IResultDialogView& view,
                                     IWindowTree& tree, IWindowTree::Node dialog)
    : setup_(setup), view_(view), tree_(tree), dialog_(dialog) {}

size_t ResultDialogLogic::ActionCount() const {
  // Actions beyond the tenth get no box and are neither shown nor stored.
  return std::min(setup_.finishingActions.size(), kBoxCount);
}

// For "a:+|b|f|Run" the mark at index 2 is '+', the search from index 6 finds the bar at 7, and
// the caption is "Run".
bool ResultDialogLogic::ActionOffered(const std::string& line, std::string& caption, bool& ticked) {
  if (line.size() <= kFileIndex) return false;
  const size_t bar = line.find('|', kFileIndex);
  if (bar == std::string::npos) return false;
  caption = line.substr(bar + 1);
  ticked = line[kMarkIndex] == '+';
  return true;
}

void ResultDialogLogic::Init() {
  // Every box starts unticked, disabled and hidden, so boxes past the count or for lines not
  // offered stay out of sight.
  for (int box : kActionBoxes) {
    view_.SetChecked(box, false);
    view_.EnableControl(box, false);
    view_.ShowControl(box, false);
  }
  const size_t count = ActionCount();
  for (size_t i = 0; i < count; ++i) {
    std::string caption;
    bool ticked = false;
    if (!ActionOffered(setup_.finishingActions[i], caption, ticked)) continue;
    const int box = kActionBoxes[i];
    view_.SetChecked(box, ticked);
    view_.SetControlText(box, caption);
    view_.ShowControl(box, true);
    view_.EnableControl(box, true);
  }
  LocalizeWindowTree(setup_, tree_, dialog_);

  // OK goes below the last action's box, offered or not, or below the message.
  ViewRect above;
  int y = kDefaultTop;
  // With actions, OK follows the last counted box even when its line was skipped. Without actions
  // it goes under the message, and failing that at kDefaultTop.
  if (count > 0 && view_.ControlRect(kActionBoxes[count - 1], above))
    y = above.bottom + kGap;
  else if (count == 0 && view_.ControlRect(ControlId::kResultMessage, above))
    y = above.bottom + kGap;
  ViewRect ok;
  if (view_.ControlRect(ControlId::kOk, ok)) {
    const int height = ok.Height();
    ok.top = y;
    ok.bottom = y + height;
    view_.MoveControl(ControlId::kOk, ok);
    y = ok.bottom + kGap;
  }
  // The height ends one gap below OK, or at y itself when the dialog has no OK button.
  view_.SetClientHeight(y);
}

void ResultDialogLogic::StoreChoices() {
  const size_t count = ActionCount();
  for (size_t i = 0; i < count; ++i)
    setup_.Integration().actionStates[i] = view_.Checked(kActionBoxes[i]) ? 1 : 0;
}
