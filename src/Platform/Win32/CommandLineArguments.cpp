#include "Platform/Win32/CommandLineArguments.h"

namespace {
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
}  // namespace

std::vector<std::wstring> CommandLineArguments(const wchar_t* line) {
  std::vector<std::wstring> arguments;
  if (!line) return arguments;
  const wchar_t* s = line;
  // The program's name: no escapes, a quote only ends it.
  if (*s == L'"') {
    ++s;
    while (*s && *s != L'"') ++s;
    if (*s) ++s;
  } else {
    while (*s && !IsBlank(*s)) ++s;
  }
  while (IsBlank(*s)) ++s;
  if (!*s) return arguments;

  std::wstring current;
  int quotes = 0;  // 1 inside quotes; counts the quotes of a run
  size_t backslashes = 0;
  while (*s) {
    if (IsBlank(*s) && quotes == 0) {
      arguments.push_back(current);
      current.clear();
      while (IsBlank(*s)) ++s;
      if (!*s) return arguments;  // blanks at the end start no argument
      backslashes = 0;
      continue;
    }
    if (*s == L'\\') {
      current += *s++;
      ++backslashes;
      continue;
    }
    if (*s == L'"') {
      // The backslashes before it escape each other, and an odd one the quote.
      current.erase(current.size() - backslashes / 2);
      if (backslashes % 2 == 0) {
        ++quotes;
      } else {
        current.back() = L'"';
      }
      ++s;
      backslashes = 0;
      // A run of quotes: every third is a literal one.
      while (*s == L'"') {
        if (++quotes == 3) {
          current += L'"';
          quotes = 0;
        }
        ++s;
      }
      if (quotes == 2) quotes = 0;
      continue;
    }
    current += *s++;
    backslashes = 0;
  }
  arguments.push_back(current);
  return arguments;
}
