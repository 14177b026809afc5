/*
 * Drives the uninstaller's interface: message boxes for questions and warnings, and one progress
 * window that Begin builds, each Progress updates and Finish turns into a result view. The window
 * procedure only sets the cancelled_ and closed_ flags, which Progress and Finish read. Nothing
 * pumps messages on its own, so Begin and every Progress drain the queue with Pump; that keeps the
 * window alive and lets Cancel be noticed. Finish then blocks in its own loop until the button or
 * the close box is used, and the destructor destroys the window and frees the font.
 */
#include "Ui/Win32/UninstallWindow.h"
// After <windows.h>:
#include <commctrl.h>

#include "Platform/Win32/WideText.h"
#include "Ui/Win32/CommonControls.h"
#include "Ui/Win32/TextFit.h"
#include "Ui/Win32/Win32Views.h"

namespace {

// Client width 480, and 260 high before fitting; with kMargin 12 and kLine 20 the children stack
// at y 12 (heading, 40 high), 56 (progress, 18), 80 (entry in hand, 20) and 104 (list, 100, ending
// at 204), and the button sits at 378,222.
constexpr int kWidth = 480;
constexpr int kMargin = 12;
constexpr int kLine = 20;

std::wstring Wide(const std::string& text) { return WideFromUtf8(text); }
}  // namespace

// The font is the system's message-box font; if it cannot be read, font_ stays null and WM_SETFONT
// with null leaves the controls on the system font.
Win32UninstallWindow::Win32UninstallWindow() {
  CommonControls::Init(ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES);
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
}

// The window goes before the font, so no control still uses the font when it is freed.
Win32UninstallWindow::~Win32UninstallWindow() {
  if (window_) DestroyWindow(window_);
  if (font_) DeleteObject(font_);
}

// Owned by no window; MB_SETFOREGROUND brings it to the front, and only Yes returns true.
bool Win32UninstallWindow::Ask(const std::string& question, const std::string& caption) {
  return MessageBoxW(nullptr, Wide(question).c_str(), Wide(caption).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) == IDYES;
}

// Owned by window_, which is null before Begin or after a failed creation, and the box is then
// ownerless.
void Win32UninstallWindow::Tell(const std::string& text, const std::string& caption) {
  MessageBoxW(window_, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

bool Win32UninstallWindow::AskRetry(const std::string& text, const std::string& caption) {
  return MessageBoxW(window_, Wide(text).c_str(), Wide(caption).c_str(),
                     MB_RETRYCANCEL | MB_ICONEXCLAMATION | MB_SETFOREGROUND) == IDRETRY;
}

LRESULT CALLBACK Win32UninstallWindow::Procedure(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  // Null until WM_CREATE stores the creation parameter, so earlier messages reach DefWindowProcW
  // through the default case or are ignored by the self checks.
  auto* self = reinterpret_cast<Win32UninstallWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE:
      SetWindowLongPtrW(
          window, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      return 0;
    case WM_COMMAND:
      // The button's id is IDCANCEL, so IsDialogMessageW turns Esc into this same command.
      if (self && LOWORD(wParam) == kUninstallButtonId) {
        // Cancel stops after the entry in hand; Close ends the program.
        if (self->finished_)
          self->closed_ = true;
        else
          self->cancelled_ = true;
      }
      return 0;
    // Returns without DefWindowProcW, so the close box never destroys the window; it only sets the
    // same flag the button would.
    case WM_CLOSE:
      if (self) {
        if (self->finished_)
          self->closed_ = true;
        else
          self->cancelled_ = true;
      }
      return 0;
    // Returning the button-face brush makes the static texts' background match the class
    // background set in Begin.
    case WM_CTLCOLORSTATIC:
      // Read-only texts on the window's own background.
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Saves texts for the Close label in Finish, registers the class (a repeated registration fails
// and is ignored), and creates the window centred on the whole screen with this as its creation
// parameter. If creation fails, window_ stays null and Progress and Finish do nothing.
void Win32UninstallWindow::Begin(const UninstallTexts& texts) {
  texts_ = texts;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.lpszClassName = kUninstallWindowClass;
  RegisterClassExW(&windowClass);

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  RECT frame = {0, 0, kWidth, 260};
  AdjustWindowRect(&frame, style, FALSE);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kUninstallWindowClass, Wide(texts.caption).c_str(),
                            style, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                            (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr,
                            nullptr, instance, this);
  if (!window_) return;
  const int inner = kWidth - 2 * kMargin;
  struct Child {
    const wchar_t* windowClass;
    DWORD style;
    int id, y, height;
    std::string text;
  };
  const Child children[] = {
      {L"STATIC", SS_LEFT, kUninstallHeadingId, kMargin, 2 * kLine, texts.heading},
      {PROGRESS_CLASSW, 0, kUninstallProgressId, kMargin + 2 * kLine + 4, 18, std::string()},
      {L"STATIC", SS_LEFT | SS_PATHELLIPSIS, kUninstallCurrentId, kMargin + 3 * kLine + 8, kLine,
       std::string()},
      {L"EDIT", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER,
       kUninstallListId, kMargin + 4 * kLine + 12, 100, std::string()},
  };
  for (const Child& child : children) {
    HWND control = CreateWindowExW(
        0, child.windowClass, Wide(child.text).c_str(), WS_CHILD | WS_VISIBLE | child.style,
        kMargin, child.y, inner, child.height, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(child.id)), instance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  // Created with the others but hidden until Finish has entries to put in it.
  ShowWindow(Control(kUninstallListId), SW_HIDE);
  HWND button = CreateWindowExW(0, L"BUTTON", Wide(texts.cancel).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                kWidth - kMargin - 90, 260 - kMargin - 26, 90, 26, window_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kUninstallButtonId)),
                                instance, nullptr);
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  // Fitted once every text and font is set, so a long heading can wrap and push the rest down
  // before the window first shows.
  GrowClientTo(window_, FitDialogTexts(window_) + kMargin);
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  // Handles the show and paint messages now, since control goes back to the caller until the next
  // Progress.
  Pump();
}

void Win32UninstallWindow::Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessageW(window_, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

// The range is set on every call, so a changing total still maps done onto the bar. Returns true
// (go on) with no window, and false once Cancel or the close box has set cancelled_, which the
// Pump below may do.
bool Win32UninstallWindow::Progress(size_t done, size_t total, const std::string& current) {
  if (!window_) return true;
  SendMessageW(Control(kUninstallProgressId), PBM_SETRANGE32, 0, static_cast<LPARAM>(total));
  SendMessageW(Control(kUninstallProgressId), PBM_SETPOS, static_cast<WPARAM>(done), 0);
  SetWindowTextUtf8(Control(kUninstallCurrentId), current);
  Pump();
  return !cancelled_;
}

void Win32UninstallWindow::Finish(const std::string& outcome,
                                  const std::vector<std::string>& left) {
  if (!window_) return;
  finished_ = true;
  SetWindowTextUtf8(Control(kUninstallHeadingId), outcome);
  SetWindowTextUtf8(Control(kUninstallCurrentId), std::string());
  // PBM_GETRANGE with FALSE returns the upper limit, so the bar is filled to its end even when the
  // work stopped early.
  SendMessageW(
      Control(kUninstallProgressId), PBM_SETPOS,
      static_cast<WPARAM>(SendMessageW(Control(kUninstallProgressId), PBM_GETRANGE, FALSE, 0)), 0);
  if (!left.empty()) {
    std::string list;
    for (const std::string& line : left) list += line + "\r\n";
    SetWindowTextUtf8(Control(kUninstallListId), list);
    ShowWindow(Control(kUninstallListId), SW_SHOW);
  } else {
    // Nothing to list: the window shrinks to the outcome and its button.
    RECT button;
    GetWindowRect(Control(kUninstallButtonId), &button);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&button), 2);
    // The list's 100-pixel height plus the 4-pixel gap above it: the button moves up by 104 and
    // the window loses as much.
    const int shift = 100 + 4;
    SetWindowPos(Control(kUninstallButtonId), nullptr, button.left, button.top - shift, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    RECT frame;
    GetWindowRect(window_, &frame);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top - shift,
                 SWP_NOMOVE | SWP_NOZORDER);
  }
  SetWindowTextUtf8(Control(kUninstallButtonId), texts_.close);
  // The outcome may need more lines than the first heading; GrowClientTo can only grow the client
  // area, after the shrink above.
  GrowClientTo(window_, FitDialogTexts(window_) + kMargin);
  SetFocus(Control(kUninstallButtonId));
  MSG message;
  // Blocks until closed_ is set or WM_QUIT arrives; the window itself is left for the destructor.
  while (!closed_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(window_, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}
