#pragma once
// The arguments of a Windows command line, split as the shell's own
// splitter does, without loading the shell library: under Wine that library
// and the window libraries it pulls in cost an unattended install
// megabytes before its first file.
#include <string>
#include <vector>

// The arguments after the program's name. The name ends at the closing quote
// when it starts with one, else at the first blank or tab. Arguments are
// separated by blanks and tabs outside quotes; a quote toggles quoting; 2n
// backslashes before a quote give n backslashes, 2n + 1 give n and a literal
// quote; other backslashes stay as they are; inside quotes, three quotes in a
// row give one literal quote, and a doubled quote gives a literal one and
// closes the quoting.
std::vector<std::wstring> CommandLineArguments(const wchar_t* line);
