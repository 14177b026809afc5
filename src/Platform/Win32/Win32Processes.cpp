/*
 * Starts other programs in three ways: a command line started without waiting, a document opened
 * through the shell's open verb, and a program run by path whose end is waited for. Each converts
 * its UTF-8 text to wide before calling the system. Process and thread handles are closed as soon
 * as they are no longer needed, so none outlive the call.
 */
#include <windows.h>
// After <windows.h>:
#include <shellapi.h>

#include <vector>

#include "Platform/Win32/WideText.h"
#include "Platform/Win32/Win32Services.h"

bool Win32Processes::StartCommand(const std::string &commandLine) {
  // CreateProcessW may write into the command line buffer.
  std::wstring wide = WideFromUtf8(commandLine);
  std::vector<wchar_t> buffer(wide.begin(), wide.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // Asks the started program to show its window normally.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  // Both handles are closed at once: the program runs on and nothing waits for it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool Win32Processes::OpenDocument(const std::string &path, const std::string &workingDirectory) {
  const std::wstring file = WideFromUtf8(path);
  const std::wstring directory = WideFromUtf8(workingDirectory);
  // An empty working directory is passed as null, not as an empty string.
  const HINSTANCE done =
      ShellExecuteW(nullptr, L"open", file.c_str(), L"",
                    directory.empty() ? nullptr : directory.c_str(), SW_SHOWNORMAL);
  // Values above 32 mean success.
  return reinterpret_cast<INT_PTR>(done) > 32;
}

bool Win32Processes::RunAndWait(const std::string &path) {
  const std::wstring application = WideFromUtf8(path);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // Given a path and no command line, so the program gets no arguments; CREATE_DEFAULT_ERROR_MODE
  // keeps this process's error mode from passing to it.
  if (!CreateProcessW(application.c_str(), nullptr, nullptr, nullptr, FALSE,
                      CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  // Waiting on the handle ends at the same moment polling the exit code
  // every 100 ms would, without the polling.
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  // True once the program has started and ended, whatever its exit code.
  return true;
}
