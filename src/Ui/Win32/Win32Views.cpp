/*
 * Connects the page logic to real windows: UTF-8 text in and out of windows, control rectangles in
 * dialog client coordinates, a child-window walk for localizing, id-based access to a dialog's
 * controls, and centring on the work area. Most id-based calls do nothing, or return empty or
 * false, when the id names no child.
 */
#include "Ui/Win32/Win32Views.h"

#include <vector>

#include "Platform/Win32/WideText.h"

std::string WindowTextUtf8(HWND window) {
  // GetWindowTextLengthW may report more than is actually copied, so the string ends at the count
  // that GetWindowTextW returns.
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::string();
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  const int read = GetWindowTextW(window, buffer.data(), length + 1);
  return Utf8FromWide(std::wstring(buffer.data(), read > 0 ? static_cast<size_t>(read) : 0));
}

void SetWindowTextUtf8(HWND window, const std::string& text) {
  SetWindowTextW(window, WideFromUtf8(text).c_str());
}

bool ClientRectOf(HWND dialog, int id, RECT& rect) {
  HWND control = GetDlgItem(dialog, id);
  if (!control || !GetWindowRect(control, &rect)) return false;
  // Both corners at once, so a right-to-left layout stays consistent.
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return true;
}

HINSTANCE TemplateModule() { return GetModuleHandleW(nullptr); }

IWindowTree::Node Win32WindowTree::FirstChild(Node window) {
  return GetWindow(static_cast<HWND>(window), GW_CHILD);
}

IWindowTree::Node Win32WindowTree::NextSibling(Node window) {
  return GetWindow(static_cast<HWND>(window), GW_HWNDNEXT);
}

std::string Win32WindowTree::Text(Node window) {
  // An edit box holds what the player typed or what the package shows (a
  // folder, a licence): never a template's text to localize.
  wchar_t name[16] = {};
  // The 16-character buffer truncates longer class names, which the 8-character prefix test for
  // rich edit boxes still matches.
  GetClassNameW(static_cast<HWND>(window), name, 16);
  if (_wcsicmp(name, L"Edit") == 0 || _wcsnicmp(name, L"RichEdit", 8) == 0) return std::string();
  return WindowTextUtf8(static_cast<HWND>(window));
}

void Win32WindowTree::SetText(Node window, const std::string& text) {
  SetWindowTextUtf8(static_cast<HWND>(window), text);
}

bool Win32DialogControls::Checked(int id) {
  // An indeterminate box reads as unchecked.
  return SendDlgItemMessageW(dialog_, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32DialogControls::SetChecked(int id, bool checked) {
  SendDlgItemMessageW(dialog_, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32DialogControls::ShowControl(int id, bool shown) {
  if (HWND control = GetDlgItem(dialog_, id)) ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

void Win32DialogControls::EnableControl(int id, bool enabled) {
  if (HWND control = GetDlgItem(dialog_, id)) EnableWindow(control, enabled ? TRUE : FALSE);
}

std::string Win32DialogControls::ControlText(int id) {
  HWND control = GetDlgItem(dialog_, id);
  return control ? WindowTextUtf8(control) : std::string();
}

void Win32DialogControls::SetControlText(int id, const std::string& text) {
  if (HWND control = GetDlgItem(dialog_, id)) SetWindowTextUtf8(control, text);
}

bool Win32DialogControls::ControlRect(int id, ViewRect& rect) {
  RECT r;
  if (!ClientRectOf(dialog_, id, r)) return false;
  rect = {r.left, r.top, r.right, r.bottom};
  return true;
}

void Win32DialogControls::MoveControl(int id, const ViewRect& rect) {
  if (HWND control = GetDlgItem(dialog_, id))
    MoveWindow(control, rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
}

void Win32DialogControls::SetClientHeight(int height) {
  RECT window;
  GetWindowRect(dialog_, &window);
  RECT client = {0, 0, 0, height};
  // Adds this window's frame and caption, for its current styles, to the client height to get the
  // outer height; the width is kept.
  AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_EXSTYLE)));
  SetWindowPos(dialog_, nullptr, 0, 0, window.right - window.left, client.bottom - client.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CenterOnScreen(HWND window) {
  RECT rect, work;
  GetWindowRect(window, &rect);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Centred in the work area, the screen without the taskbar: a 400-pixel-high window in a work
  // area from 0 to 1040 gets its top at 320.
  SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
