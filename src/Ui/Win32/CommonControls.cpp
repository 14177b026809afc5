/*
 * Looks up each common-controls entry point by name on first use and caches it. A missing library
 * or export then makes the wrapper report failure instead of stopping the program from loading.
 */
#include "Ui/Win32/CommonControls.h"

namespace {

HMODULE Library() {
  // The function-local static is initialised on the first call only. A failed load is therefore
  // never retried, and the handle is never freed.
  static HMODULE library = LoadLibraryW(L"comctl32.dll");
  return library;
}

template <class F>
F Function(const char* name) {
  HMODULE library = Library();
  // Converts the exported address to the requested function-pointer type by way of void*. Returns
  // nullptr when the library is absent.
  return library ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)))
                 : nullptr;
}

}  // namespace

namespace CommonControls {

bool Init(DWORD classes) {
  using InitEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  static const InitEx init = Function<InitEx>("InitCommonControlsEx");
  if (!init) return false;
  const INITCOMMONCONTROLSEX controls{sizeof(controls), classes};
  return init(&controls) != FALSE;
}

INT_PTR PropertySheet(const PROPSHEETHEADERW* header) {
  using Sheet = INT_PTR(WINAPI*)(const PROPSHEETHEADERW*);
  static const Sheet sheet = Function<Sheet>("PropertySheetW");
  return sheet ? sheet(header) : -1;
}

BOOL SetSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
  using Set = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
  static const Set set = Function<Set>("SetWindowSubclass");
  return set ? set(window, proc, id, data) : FALSE;
}

BOOL RemoveSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) {
  using Remove = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR);
  static const Remove remove = Function<Remove>("RemoveWindowSubclass");
  return remove ? remove(window, proc, id) : FALSE;
}

LRESULT DefSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  using Def = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
  static const Def def = Function<Def>("DefSubclassProc");
  // Without the export, messages fall back to the default window procedure.
  return def ? def(window, message, wParam, lParam)
             : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace CommonControls
