#pragma once
// The page logic's views over real windows: the text walk over a window and
// its children, and the controls of a dialog by id. Texts are UTF-8 in the
// logic and UTF-16 at the window.
#include <windows.h>

#include <string>

#include "Setup/Pages/ResultDialog.h"

class Win32WindowTree : public IWindowTree {
 public:
  Node FirstChild(Node window) override;
  Node NextSibling(Node window) override;
  std::string Text(Node window) override;
  void SetText(Node window, const std::string& text) override;
};

class Win32DialogControls : public IResultDialogView {
 public:
  explicit Win32DialogControls(HWND dialog) : dialog_(dialog) {}
  bool Checked(int id) override;
  void SetChecked(int id, bool checked) override;
  void ShowControl(int id, bool shown) override;
  void EnableControl(int id, bool enabled) override;
  std::string ControlText(int id) override;
  void SetControlText(int id, const std::string& text) override;
  bool ControlRect(int id, ViewRect& rect) override;
  void MoveControl(int id, const ViewRect& rect) override;
  void SetClientHeight(int height) override;

 private:
  HWND dialog_;
};

// The text of a window as UTF-8.
std::string WindowTextUtf8(HWND window);
void SetWindowTextUtf8(HWND window, const std::string& text);
// A control's rectangle in its dialog's client coordinates.
bool ClientRectOf(HWND dialog, int id, RECT& rect);
// The module holding the dialog templates (the running program).
HINSTANCE TemplateModule();
// Dialogs whose template gives no position are placed in the middle of the
// work area, where a player looks for them.
void CenterOnScreen(HWND window);
