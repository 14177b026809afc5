#pragma once
// The common controls (the wizard's sheet, progress bars, subclassing),
// loaded when a window first needs them instead of through the import table:
// a silent run shows none, and under Wine the library alone adds about 5 MB
// to every run. Loaded by name once the search is limited to the system
// folder (RestrictLibrarySearch), so the manifest's version is taken and
// never a library of that name beside the package.
#include <windows.h>
// After <windows.h>:
#include <commctrl.h>

namespace CommonControls {

// Registers the classes (ICC_ flags); false when the library cannot be
// loaded.
bool Init(DWORD classes);
INT_PTR PropertySheet(const PROPSHEETHEADERW* header);
BOOL SetSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data);
BOOL RemoveSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id);
LRESULT DefSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace CommonControls
