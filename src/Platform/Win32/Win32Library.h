#pragma once
// Outside libraries (the DirectX setup library, the Game Explorer helper)
// are loaded from the full path the installer names and from nowhere else,
// and are handed 8-bit texts in the system's code page.
#include <windows.h>

#include <string>

namespace Win32Library {
// Loads the library at an absolute path (its own folder is searched for
// what it needs); nullptr for a relative path or a failure.
HMODULE LoadFullPath(const std::string &path);
// An entry of the library as a function of the given type; nullptr when
// it is missing.
template <class Function>
Function Entry(HMODULE library, const char *name) {
  // Through void(*)(): the entry's real type is known only to the caller.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}
// UTF-8 text in the system's 8-bit code page.
std::string AnsiFromUtf8(const std::string &text);
}  // namespace Win32Library
