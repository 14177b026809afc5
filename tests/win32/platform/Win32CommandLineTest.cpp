// The installer splits its command line itself (the shell library would
// cost an unattended install its memory): the arguments must come out as
// the system's own splitter gives them.
#include <windows.h>
// After <windows.h>:
#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "Platform/Win32/CommandLineArguments.h"

namespace {

std::vector<std::wstring> SystemArguments(const std::wstring& line) {
  std::vector<std::wstring> arguments;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(line.c_str(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(wide[i]);
    LocalFree(wide);
  }
  return arguments;
}

struct Case {
  const wchar_t* line;
  std::vector<std::wstring> expected;
};

TEST(Win32CommandLineTest, SplitsAsTheSystemDoes) {
  const Case cases[] = {
      {L"setup.exe", {}},
      {L"setup.exe   ", {}},
      {L"setup.exe /S", {L"/S"}},
      {L"setup.exe\t/S\t /VERIFY  ", {L"/S", L"/VERIFY"}},
      {L"\"C:\\Program Files\\My Game\\setup.exe\" /S", {L"/S"}},
      {L"\"C:\\a b\\setup.exe\"/S", {L"/S"}},
      {L"C:\\a\\setup.exe \"/D=C:\\Games\\My Game\" /S", {L"/D=C:\\Games\\My Game", L"/S"}},
      {L"setup.exe /D=\"C:\\Games\\My Game\"", {L"/D=C:\\Games\\My Game"}},
      // Backslashes count only before a quote.
      {L"setup.exe C:\\dir\\ C:\\a\\\\b", {L"C:\\dir\\", L"C:\\a\\\\b"}},
      {L"setup.exe \"C:\\dir\\\\\" next", {L"C:\\dir\\", L"next"}},
      {L"setup.exe a\\\"b", {L"a\"b"}},
      {L"setup.exe a\\\\\\\"b", {L"a\\\"b"}},
      {L"setup.exe \"a\\\\\\\" b\"", {L"a\\\" b"}},
      // Empty arguments and runs of quotes.
      {L"setup.exe \"\" x", {L"", L"x"}},
      {L"setup.exe \"\"", {L""}},
      {L"setup.exe \"a\"\"b\"", {L"a\"b"}},
      {L"setup.exe \"a\"\"\"b c\"", {L"a\"b c"}},
      {L"setup.exe \"\"\"quoted\"\"\"", {L"\"quoted\""}},
      {L"setup.exe \"unterminated arg", {L"unterminated arg"}},
      {L"\"setup.exe", {}},
      {L"\"set up.exe\" \"\" \"\"", {L"", L""}},
      // Text of any language, as a folder given with /D= may be named.
      {L"setup.exe /D=C:\\\x0418\x0433\x0440\x044B \x00FC",
       {L"/D=C:\\\x0418\x0433\x0440\x044B", L"\x00FC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line: " << std::string(c.line, c.line + wcslen(c.line)));
    EXPECT_EQ(CommandLineArguments(c.line), c.expected);
    EXPECT_EQ(CommandLineArguments(c.line), SystemArguments(c.line));
  }
}

TEST(Win32CommandLineTest, NoLineGivesNoArguments) {
  EXPECT_TRUE(CommandLineArguments(nullptr).empty());
  EXPECT_TRUE(CommandLineArguments(L"").empty());
}

}  // namespace
