/*
 * Runs a test script on a second thread against the windows of the thread that built the driver,
 * so that thread can sit in a modal call meanwhile. Windows are found by enumerating that thread's
 * visible top-level windows and telling them apart by the standard dialog class and by which child
 * ids they hold. Every wait polls every 5 ms until its deadline, then adds a line to failures
 * instead of asserting. Buttons are pressed with posted messages, so the script never blocks on
 * the modal loop. The test reads failures after Join.
 */
#include "UiDriver.h"

#include <commctrl.h>

#include <vector>

#include "Setup/Pages/DialogIds.h"

namespace {
struct Search {
  DWORD thread;
  std::vector<HWND> windows;
};

// Only visible windows are kept, so closed or hidden dialogs are never found.
BOOL CALLBACK Collect(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (IsWindowVisible(window)) search->windows.push_back(window);
  return TRUE;
}

std::vector<HWND> TopWindows(DWORD thread) {
  Search search{thread, {}};
  EnumThreadWindows(thread, Collect, reinterpret_cast<LPARAM>(&search));
  return search.windows;
}

// "#32770" is the system's dialog class, which message boxes, property sheets and dialog-based
// windows all share.
bool IsDialog(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return std::wstring(name) == L"#32770";
}

BOOL CALLBACK CollectStatic(HWND child, LPARAM data) {
  wchar_t name[64] = {};
  GetClassNameW(child, name, 64);
  if (_wcsicmp(name, L"Static") == 0) {
    auto* texts = reinterpret_cast<std::vector<std::wstring>*>(data);
    texts->push_back(UiDriver::Text(child));
  }
  return TRUE;
}
}  // namespace

// uiThread_ is the id of the constructing thread, taken before the script starts, so the script
// drives that thread's windows.
UiDriver::UiDriver(Script script) : uiThread_(GetCurrentThreadId()) {
  thread_ = std::thread([this, script] { script(*this); });
}

UiDriver::~UiDriver() { Join(); }

void UiDriver::Join() {
  if (thread_.joinable()) thread_.join();
}

HWND UiDriver::WaitFor(const std::function<HWND()>& find, const std::string& what, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND window = find()) return window;
    // Unsigned subtraction keeps the elapsed time right even when GetTickCount wraps around.
    if (GetTickCount() - start > ms) {
      Fail("timed out waiting for " + what);
      return nullptr;
    }
    Sleep(5);
  }
}

bool UiDriver::WaitUntil(const std::function<bool()>& condition, const std::string& what,
                         DWORD ms) {
  // Maps true to the dummy non-null handle 1 so the HWND wait can serve plain conditions; that
  // handle is never used as a window.
  return WaitFor([&] { return condition() ? HWND(1) : HWND(nullptr); }, what, ms) != nullptr;
}

HWND UiDriver::TopWindowWithChild(int id) {
  for (HWND window : TopWindows(uiThread_))
    if (IsDialog(window) && GetDlgItem(window, id)) return window;
  return nullptr;
}

HWND UiDriver::CurrentPage(HWND sheet) {
  return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

HWND UiDriver::MessageBoxWindow() {
  for (HWND window : TopWindows(uiThread_)) {
    // A window with Next (a sheet), the result message or the disc prompt belongs to the installer
    // and is skipped; of the rest, the first with OK, Yes or No counts.
    if (!IsDialog(window) || GetDlgItem(window, 0x3024) || GetDlgItem(window, IDC_RESULT_MESSAGE) ||
        GetDlgItem(window, IDC_DISC_PROMPT))
      continue;
    if (GetDlgItem(window, IDOK) || GetDlgItem(window, IDYES) || GetDlgItem(window, IDNO))
      return window;
  }
  return nullptr;
}

std::wstring UiDriver::Text(HWND window) {
  if (!window) return std::wstring();
  // WM_GETTEXT through the wide API; works across threads.
  const int length = GetWindowTextLengthW(window);
  // Two zeroed units beyond the length, so the buffer stays terminated even if the text comes back
  // cut.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 2, L'\0');
  GetWindowTextW(window, buffer.data(), length + 1);
  return buffer.data();
}

std::wstring UiDriver::MessageText(HWND box) {
  std::vector<std::wstring> texts;
  EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&texts));
  std::wstring longest;
  // The longest Static text wins, so an icon's empty static or a shorter label loses to the
  // message.
  for (const auto& text : texts)
    if (text.size() > longest.size()) longest = text;
  return longest;
}

void UiDriver::Press(HWND dialog, int id) {
  // Posted with the button's handle, as the notification of a real click carries, and returns at
  // once.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void UiDriver::PressSheetButton(HWND sheet, int button) {
  PostMessageW(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

std::wstring UiDriver::AnswerMessageBox(int button) {
  // The text is read while the box still exists, before it is answered.
  HWND box = WaitFor([this] { return MessageBoxWindow(); }, "a message box");
  if (!box) return std::wstring();
  const std::wstring text = MessageText(box);
  Press(box, button);
  WaitUntil([box] { return !IsWindow(box); }, "the message box to close");
  return text;
}
