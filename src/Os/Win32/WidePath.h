#pragma once
// Paths are UTF-8 inside the program; the system's wide (W) functions take
// UTF-16. Converted here, once, at the edge of the file layer.
#include <string>

namespace WidePath {

// UTF-8 text as UTF-16.
std::wstring FromUtf8(const std::string& text);
// UTF-16 text as UTF-8.
std::string ToUtf8(const std::wstring& text);
// A path for the W file functions: UTF-16, and an absolute path too long for
// the classic limit gets the "\\?\" prefix (with its separators made "\",
// since the prefix turns off the system's own clean-up of the path).
std::wstring ForSystem(const std::string& path);

}  // namespace WidePath
