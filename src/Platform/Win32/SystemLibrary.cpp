#include "Platform/Win32/SystemLibrary.h"

#include <string>

// Loads the named library by its full path in the system folder, so a file of that name in another
// folder is never taken.
HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // Zero is failure, and a length of MAX_PATH or more did not fit. Either way nothing is loaded.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::wstring path(folder, length);
  path += L'\\';
  path += name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void RestrictLibrarySearch() {
  // Asked for by name: older systems without the update lack the function.
  using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    auto setDefault = reinterpret_cast<SetDefaultDirectories>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault) setDefault(0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */);
  }
  // An empty string takes the current folder out of the search order.
  SetDllDirectoryW(L"");
}
