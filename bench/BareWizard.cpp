// The floor under the installer's first page: a wizard of one empty page
// and nothing else, started and timed by wizard-driver.exe exactly as the
// installer is (bench/gui-install.sh). Next closes it.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstddef>

namespace {

// An empty dialog template: a page needs one, and a resource would be the
// only thing in this program's resource file.
struct PageTemplate {
  DLGTEMPLATE dialog;
  WORD menu, windowClass, title;
};

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_NOTIFY) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == PSN_SETACTIVE) {
      PostMessageW(GetParent(page), PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
    } else if (header->code == PSN_WIZNEXT) {
      PostMessageW(GetParent(page), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      SetWindowLongPtrW(page, DWLP_MSGRESULT, -1);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

int wmain() {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  PageTemplate empty{};
  empty.dialog.style = WS_CHILD | WS_DISABLED | WS_CAPTION;
  empty.dialog.cx = 300;
  empty.dialog.cy = 150;
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof(page);
  page.dwFlags = PSP_DLGINDIRECT;
  page.pResource = &empty.dialog;
  page.pfnDlgProc = PageProc;
  HPROPSHEETPAGE pages[] = {CreatePropertySheetPageW(&page)};
  PROPSHEETHEADERW sheet{};
  sheet.dwSize = sizeof(sheet);
  sheet.dwFlags = PSH_WIZARD;
  sheet.pszCaption = L"Bare wizard";
  sheet.nPages = 1;
  sheet.phpage = pages;
  PropertySheetW(&sheet);
  return 0;
}
