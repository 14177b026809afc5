// Starting a program with an argument list and waiting for its exit code.
#include <windows.h>

#include <vector>

#include "Platform/Win32/WideText.h"
#include "Platform/Win32/Win32Services.h"

namespace {
// One argument as the C runtime of the started program splits it again:
// quoted when it holds blanks or quotes, with backslashes before a quote
// doubled.
std::wstring QuoteArgument(const std::wstring &argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
    return argument;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}
}  // namespace

IProcesses::RunOutcome Win32Processes::RunWithArguments(const std::string &program,
                                                        const std::vector<std::string> &arguments,
                                                        uint32_t &exitCode) {
  const std::wstring application = WideFromUtf8(program);
  std::wstring commandLine;
  for (const std::string &argument : arguments) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += QuoteArgument(WideFromUtf8(argument));
  }
  // CreateProcessW may write into the command line buffer.
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? RunOutcome::NotFound
                                                                          : RunOutcome::NotStarted;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  const BOOL known = GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (!known) return RunOutcome::NotStarted;
  exitCode = code;
  return RunOutcome::Exited;
}
