#pragma once
// Text helpers shared by the installer and the tools. Names, keys and paths
// are compared without regard to ASCII case only: bytes above 0x7F (UTF-8)
// are compared as they are.
#include <string>
#include <string_view>

char LowerAscii(char c);
char UpperAscii(char c);
std::string LowerAscii(std::string text);
std::string UpperAscii(std::string text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
// Replaces every occurrence of what (not empty) by with, left to right;
// inserted text is not searched again.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with);

// True when text is well-formed UTF-8 (shortest forms, no surrogates).
bool IsValidUtf8(const std::string& text);
// Text in Windows-1252, the code page of Western European Windows systems,
// as UTF-8 (the five bytes that code page leaves undefined become U+FFFD).
std::string Windows1252ToUtf8(const std::string& text);
