/*
 * Converts text between the program's UTF-8 and the UTF-16 that the wide system calls take. For
 * paths, it adds the long-path prefix only to drive-absolute paths of 240 or more UTF-16 units.
 */
#include "Os/Win32/WidePath.h"

#include <windows.h>

namespace WidePath {

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call, with no buffer, returns the needed length. Because the size is given
  // explicitly, no terminator is counted.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &narrow[0], n,
                      nullptr, nullptr);
  return narrow;
}

std::wstring ForSystem(const std::string& path) {
  std::wstring wide = FromUtf8(path);
  // Well below MAX_PATH: a folder's path must leave room for an 8.3 name.
  constexpr size_t kClassicLimit = 240;
  const bool driveAbsolute =
      wide.size() > 2 && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/');
  // Example: "C:/dir/…" of 250 units becomes "\\?\C:\dir\…". UNC or relative paths and shorter
  // ones pass through unchanged.
  if (wide.size() < kClassicLimit || !driveAbsolute) return wide;
  for (auto& c : wide)
    if (c == L'/') c = L'\\';
  return L"\\\\?\\" + wide;
}

}  // namespace WidePath
