#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "App/InstallerMain.h"
#include "Os/Win32/WidePath.h"
#include "Platform/Win32/CommandLineArguments.h"
#include "Platform/Win32/SystemLibrary.h"
#include "Setup/CrashPoints.h"
#include "Ui/Headless/CommandLine.h"
#include "Ui/Headless/HeadlessWindows.h"
#include "Ui/Win32/Win32SetupWindows.h"

namespace {
// Unattended, the installer shows no window the system could tell that the
// session is ending. A hidden one on a thread of its own hears it, cancels
// the run (the path of a native SIGTERM) and holds the system off until the
// roll-back is done: once it returns, the process may be ended at any time.
const wchar_t kSessionWatchClass[] = L"GameSetupSessionWatch";
HANDLE gRunEnded = nullptr;
HANDLE gWatchReady = nullptr;  // set once the window exists or could not be made
HANDLE gWatchThread = nullptr;
std::atomic<HWND> gSessionWatch{nullptr};

LRESULT CALLBACK SessionWatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_QUERYENDSESSION) return TRUE;
  if (message == WM_ENDSESSION) {
    if (wParam) {
      HeadlessWindows::RequestCancel();
      WaitForSingleObject(gRunEnded, 60000);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI SessionWatchThread(LPVOID) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = SessionWatchProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kSessionWatchClass;
  // A top-level window (message-only windows hear no broadcasts), never shown.
  HWND window = RegisterClassW(&windowClass)
                    ? CreateWindowExW(0, kSessionWatchClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                      nullptr, windowClass.hInstance, nullptr)
                    : nullptr;
  gSessionWatch = window;
  SetEvent(gWatchReady);
  if (!window) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  DestroyWindow(window);
  return 0;
}

// For the tests: the end of the session as the system announces it, posted
// so that the copy's worker, which asks for it, goes on to see the cancel.
void AnnounceEndOfSession() {
  // A loaded machine may take long to make the first window (the display
  // driver is loaded then); without it the announcement would be lost.
  WaitForSingleObject(gWatchReady, 60000);
  if (HWND window = gSessionWatch.load())
    PostMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
}

void WatchSessionEnd() {
  gRunEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  gWatchReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!gRunEnded || !gWatchReady) return;
  gWatchThread = CreateThread(nullptr, 0, SessionWatchThread, nullptr, 0, nullptr);
  SetTerminateAction(AnnounceEndOfSession);
}

// The watch ends before the process does. Under Wine, a process that ends
// while a thread is still making its first window (the display driver being
// loaded) is now and then killed instead of exiting with its status.
void EndSessionWatch() {
  if (gRunEnded) SetEvent(gRunEnded);
  if (!gWatchThread) return;
  WaitForSingleObject(gWatchReady, 10000);
  if (HWND window = gSessionWatch.load()) PostMessageW(window, WM_QUIT, 0, 0);
  WaitForSingleObject(gWatchThread, 10000);
  CloseHandle(gWatchThread);
  gWatchThread = nullptr;
}
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Before anything can load a library by name: never from the folder the
  // installer was started in.
  RestrictLibrarySearch();
  // The wide command line, in UTF-8 like every text inside: a folder given
  // with /D= may be named in any language.
  std::vector<std::string> arguments;
  for (const std::wstring& wide : CommandLineArguments(GetCommandLineW()))
    arguments.push_back(WidePath::ToUtf8(wide));
  // The wizard's own window hears the end of the session.
  if (ParseCommandLine(arguments).silent) WatchSessionEnd();
  Win32SetupWindows windows;
  const int status = RunInstaller(arguments, &windows);
  EndSessionWatch();
  return status;
}
