/*
 * Builds dialogs in memory and serves the view and window-tree operations on them. Each control
 * operation finds its id with a linear Find. When the id is absent it does nothing, or returns
 * false or an empty value. The tree has two levels: the caption node is the root, and the
 * controls, stored together in one vector, are its children.
 */
#include "Ui/Headless/MemoryDialog.h"

#include <utility>

// The caption is kept as a Control so its address can be the tree's root node. The control list is
// never resized afterwards, so every node is an address inside this object.
MemoryDialog::MemoryDialog(std::string caption, std::vector<Control> controls, int clientHeight)
    : controls_(std::move(controls)), clientHeight_(clientHeight) {
  caption_.text = std::move(caption);
}

// Returns the first control with the id. The templates give several controls id -1, so Find(-1)
// only ever reaches the first of them.
MemoryDialog::Control* MemoryDialog::Find(int id) {
  for (auto& control : controls_)
    if (control.id == id) return &control;
  return nullptr;
}

bool MemoryDialog::Checked(int id) {
  Control* control = Find(id);
  return control && control->checked;
}

void MemoryDialog::SetChecked(int id, bool checked) {
  if (Control* control = Find(id)) control->checked = checked;
}

void MemoryDialog::ShowControl(int id, bool shown) {
  if (Control* control = Find(id)) control->shown = shown;
}

void MemoryDialog::EnableControl(int id, bool enabled) {
  if (Control* control = Find(id)) control->enabled = enabled;
}

std::string MemoryDialog::ControlText(int id) {
  Control* control = Find(id);
  return control ? control->text : std::string();
}

void MemoryDialog::SetControlText(int id, const std::string& text) {
  if (Control* control = Find(id)) {
    control->text = text;
    ++textSetCount_;
  }
}

// On an unknown id it returns false and leaves rect as the caller passed it.
bool MemoryDialog::ControlRect(int id, ViewRect& rect) {
  Control* control = Find(id);
  if (!control) return false;
  rect = control->rect;
  return true;
}

void MemoryDialog::MoveControl(int id, const ViewRect& rect) {
  if (Control* control = Find(id)) control->rect = rect;
}

// Only the root has children. Asking a control, or the root of an empty dialog, gives nullptr.
IWindowTree::Node MemoryDialog::FirstChild(Node window) {
  if (window != &caption_ || controls_.empty()) return nullptr;
  return &controls_.front();
}

// A node outside the vector, or the last control, has no next sibling. Otherwise the sibling is
// the adjacent element, because a vector stores its items contiguously.
IWindowTree::Node MemoryDialog::NextSibling(Node window) {
  if (window == &caption_ || controls_.empty()) return nullptr;
  Control* control = static_cast<Control*>(window);
  if (control < &controls_.front() || control >= &controls_.back()) return nullptr;
  return control + 1;
}

// Text and SetText accept the root too, since the caption is itself a Control. A text set on the
// caption also counts in TextSetCount.
std::string MemoryDialog::Text(Node window) { return static_cast<Control*>(window)->text; }

void MemoryDialog::SetText(Node window, const std::string& text) {
  static_cast<Control*>(window)->text = text;
  ++textSetCount_;
}

namespace {
using Control = MemoryDialog::Control;
// Turns a position and a size into edges: At(1036, ..., 30, 79, 224, 12) gives the rectangle {30,
// 79, 254, 91}.
Control At(int id, const char* text, int x, int y, int width, int height) {
  Control control;
  control.id = id;
  control.text = text;
  control.rect = {x, y, x + width, y + height};
  return control;
}
}  // namespace

namespace MemoryTemplates {
MemoryDialog AllUsersPage() {
  return MemoryDialog(
      "$SETUP_WIZARD_ALL_USERS_TITLE",
      {At(-1, "", 7, 3, 318, 136), At(1036, "$SETUP_WIZARD_ALL_USERS", 30, 79, 224, 12),
       At(1042, "$SETUP_WIZARD_ALL_USERS_INFO", 42, 94, 270, 9)},
      146);
}

MemoryDialog LicensePage() {
  return MemoryDialog(
      "$SETUP_WIZARD_LICENSE_TITLE",
      {At(-1, "", 7, 3, 318, 136), At(-1, "$SETUP_WIZARD_LICENSE_MESSAGE", 15, 12, 302, 9),
       At(1038, "", 15, 24, 302, 94), At(1039, "$SETUP_WIZARD_LICENSE_ACCEPT", 15, 123, 302, 10)},
      146);
}

MemoryDialog DirectoryPage() {
  return MemoryDialog(
      "$SETUP_WIZARD_DIR_TITLE",
      {At(-1, "", 7, 7, 318, 144), At(1017, "", 15, 13, 304, 92), At(1015, "", 88, 28, 15, 13),
       At(-1, "$SETUP_WIZARD_DIR_MESSAGE", 15, 110, 296, 9), At(1011, "", 15, 121, 205, 13),
       At(1006, "$SETUP_WIZARD_DIR_CHANGE", 225, 121, 87, 14), At(1037, "", 15, 139, 296, 9),
       At(1041, "$SETUP_WIZARD_DESKTOP", 15, 152, 296, 10)},
      158);
}

MemoryDialog DirectXPage() {
  return MemoryDialog(
      "$SETUP_WIZARD_DRX_TITLE",
      {At(-1, "", 7, 3, 318, 136), At(-1, "$SETUP_WIZARD_DRX_MESSAGE1", 15, 52, 259, 9),
       At(-1, "$SETUP_WIZARD_DRX_MESSAGE2", 15, 65, 81, 9),
       At(1003, "$SETUP_WIZARD_DRX_DETECT", 105, 65, 207, 9),
       At(1004, "$SETUP_WIZARD_DRX_SETUP", 30, 79, 224, 12)},
      146);
}

MemoryDialog CopyPage() {
  return MemoryDialog(
      "$SETUP_WIZARD_STP_TITLE",
      {At(-1, "", 7, 3, 318, 136), At(1018, "", 15, 13, 300, 50), At(1014, "", 15, 13, 15, 13),
       At(-1, "$SETUP_WIZARD_STP_MESSAGE", 16, 66, 109, 9), At(1008, "", 15, 80, 301, 14),
       At(-1, "$SETUP_WIZARD_STP_SOURCE", 15, 101, 34, 9),
       At(1009, "$SETUP_WIZARD_STP_COPY_FROM", 60, 101, 257, 9),
       At(-1, "$SETUP_WIZARD_STP_DESTINATION", 15, 114, 41, 9),
       At(1010, "$SETUP_WIZARD_STP_COPY_TO", 60, 114, 257, 9), At(1043, "", 15, 127, 302, 9)},
      146);
}

// The action boxes stack 15 units apart from y 25. With ten boxes the last spans 160 to 170, above
// the OK button at 175, and the client height 196 clears that button's bottom at 189.
MemoryDialog ResultDialog() {
  std::vector<Control> controls = {At(1033, "$SETUP_RESULTOK_MESSAGE", 7, 13, 173, 8)};
  const char* placeholders[] = {"Fin Action 0", "Fin Action 1", "Fin Action 2", "Fin Action 3",
                                "Fin Action 4", "Fin Action 5", "Fin Action 6", "Fin Action 7",
                                "Fin Action 8", "Fin Action 9"};
  // placeholders holds ten texts, so kBoxCount must not exceed ten. Each box takes its id from
  // kActionBoxes at the same index.
  for (size_t i = 0; i < ResultDialogLogic::kBoxCount; ++i)
    controls.push_back(At(ResultDialogLogic::kActionBoxes[i], placeholders[i], 15,
                          25 + 15 * static_cast<int>(i), 160, 10));
  controls.push_back(At(1, "$SETUP_RESULTOK_OK", 130, 175, 50, 14));
  return MemoryDialog("$SETUP_RESULTOK_TITLE", std::move(controls), 196);
}

// The prompt has an empty caption. Its client height of 60 clears the Cancel button, whose bottom
// is at 53.
MemoryDialog DiscPrompt() {
  return MemoryDialog("",
                      {At(1035, "$SETUP_INSERT_CDROM", 7, 7, 218, 25),
                       At(2, "$SETUP_DIALOG_CANCEL", 175, 39, 50, 14)},
                      60);
}
}  // namespace MemoryTemplates
