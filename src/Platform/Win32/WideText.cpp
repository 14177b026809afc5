#include "Platform/Win32/WideText.h"

#include "Os/Win32/WidePath.h"

// The file layer below converts paths the same way; one conversion serves both.
std::wstring WideFromUtf8(const std::string &text) { return WidePath::FromUtf8(text); }

std::string Utf8FromWide(const std::wstring &text) { return WidePath::ToUtf8(text); }
