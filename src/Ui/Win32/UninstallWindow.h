#pragma once
// The uninstaller's windows: the question as a message box, then one window
// with a heading, a progress bar and the entry in hand, which at the end
// shows the outcome, the list of what was left and a Close button.
#include <windows.h>

#include "Undo/UninstallView.h"

// Control ids, for the tests that drive the window by its messages.
enum : int {
  kUninstallHeadingId = 100,
  kUninstallProgressId = 101,
  kUninstallCurrentId = 102,
  kUninstallListId = 103,
  kUninstallButtonId = IDCANCEL,
};
// The window class the tests look for.
constexpr wchar_t kUninstallWindowClass[] = L"GameSetupUninstall";

class Win32UninstallWindow : public IUninstallView {
 public:
  Win32UninstallWindow();
  ~Win32UninstallWindow() override;
  bool Ask(const std::string& question, const std::string& caption) override;
  void Begin(const UninstallTexts& texts) override;
  bool Progress(size_t done, size_t total, const std::string& current) override;
  void Finish(const std::string& outcome, const std::vector<std::string>& left) override;
  void Tell(const std::string& text, const std::string& caption) override;
  bool AskRetry(const std::string& text, const std::string& caption) override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Pump();
  HWND Control(int id) const { return GetDlgItem(window_, id); }

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  UninstallTexts texts_;
  bool cancelled_ = false;
  bool finished_ = false;
  bool closed_ = false;
};
