#include "Platform/Win32/Win32Library.h"

#include <vector>

#include "Platform/Win32/WideText.h"
#include "Strings/WindowsPath.h"

HMODULE Win32Library::LoadFullPath(const std::string &path) {
  // A bare or relative name would be looked up along the search path,
  // where anyone may have left a library of that name.
  if (!WindowsPath::IsFullyQualified(path)) return nullptr;
  const std::wstring wide = WideFromUtf8(path);
  // No "insert disc" or "missing file" box from the system for a library
  // that is not there.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // What the library needs comes from its own folder and the system's.
  HMODULE library = LoadLibraryExW(wide.c_str(), nullptr,
                                   LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!library && GetLastError() == ERROR_INVALID_PARAMETER)  // a system without those flags
    library = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  SetErrorMode(previous);
  return library;
}

std::string Win32Library::AnsiFromUtf8(const std::string &text) {
  const std::wstring wide = WideFromUtf8(text);
  if (wide.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &out[0], size, nullptr,
                      nullptr);
  return out;
}
