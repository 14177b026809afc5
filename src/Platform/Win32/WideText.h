#pragma once
// UTF-8 inside, UTF-16 at the window and shell functions: the one place
// where texts are converted.
#include <string>

// Invalid UTF-8 becomes U+FFFD rather than being dropped.
std::wstring WideFromUtf8(const std::string &text);
std::string Utf8FromWide(const std::wstring &text);
inline std::string Utf8FromWide(const wchar_t *text) {
  return text ? Utf8FromWide(std::wstring(text)) : std::string();
}
