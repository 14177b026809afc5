// Clicks through the installer's wizard from outside, as a player would:
// finds setup.exe's windows, presses Next on every page, clears the result
// dialog's boxes and presses OK, answers a question with Yes. With --shots
// it asks for a screenshot of every page and dialog first (a request file
// that the calling script answers). It starts the installer itself, so both
// share a desktop and the times are taken from the installer's start: to the
// first page shown and to the installer's end. Writes DIR\finished at the
// end when it takes pictures.
//
//   wizard-driver.exe [--shots DIR] [--timeout SECONDS] --run SETUP.EXE [ARGS...]
#include <windows.h>
// After <windows.h>:
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "Setup/Pages/DialogIds.h"

namespace {
constexpr int kNext = 0x3024;

std::wstring shotDirectory;
DWORD deadline = 0;
int shotNumber = 0;
DWORD setupProcess = 0;

bool TimedOut() { return GetTickCount() > deadline; }

std::wstring Text(HWND window) {
  wchar_t buffer[1024] = {};
  GetWindowTextW(window, buffer, 1024);
  return buffer;
}

bool IsDialog(HWND window) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  return wcscmp(name, L"#32770") == 0;
}

struct Found {
  int childId;
  bool anyButton;  // a message box: a dialog with OK or Yes
  HWND window;
};

BOOL CALLBACK FindTop(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<Found*>(data);
  if (!IsWindowVisible(window) || !IsDialog(window)) return TRUE;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) return TRUE;
  if (process != setupProcess) return TRUE;
  if (found->anyButton) {
    if (GetDlgItem(window, kNext) || GetDlgItem(window, IDC_RESULT_MESSAGE) ||
        GetDlgItem(window, IDC_DISC_PROMPT) || GetDlgItem(window, IDC_LANGUAGE_LIST))
      return TRUE;
    if (!GetDlgItem(window, IDOK) && !GetDlgItem(window, IDYES)) return TRUE;
  } else if (!GetDlgItem(window, found->childId)) {
    return TRUE;
  }
  found->window = window;
  return FALSE;
}

HWND TopWithChild(int id) {
  Found found{id, false, nullptr};
  EnumWindows(FindTop, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

HWND MessageBoxWindow() {
  Found found{0, true, nullptr};
  EnumWindows(FindTop, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

// The installer's UI thread, held still while a picture is taken.
HANDLE OpenUiThread(HWND window) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  return OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread);
}

// redraw: let the window paint what it has first (not while its thread is
// held still).
void Shot(HWND window, const wchar_t* name, bool redraw = true) {
  if (shotDirectory.empty() || !window) return;
  if (redraw)
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(150);
  RECT rect;
  GetWindowRect(window, &rect);
  wchar_t base[MAX_PATH];
  swprintf(base, MAX_PATH, L"%ls\\%02d-%ls", shotDirectory.c_str(), ++shotNumber, name);
  const std::wstring request = std::wstring(base) + L".req";
  const std::wstring done = std::wstring(base) + L".done";
  FILE* file = _wfopen((request + L".tmp").c_str(), L"w");
  if (!file) return;
  fprintf(file, "%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
          rect.bottom - rect.top);
  fclose(file);
  MoveFileW((request + L".tmp").c_str(), request.c_str());
  while (GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES && !TimedOut()) Sleep(20);
}

void Press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

bool SetupRunning(HANDLE process) {
  return process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

const wchar_t* PageName(HWND page) {
  if (GetDlgItem(page, IDC_LICENSE_ACCEPT)) return L"license";
  if (GetDlgItem(page, IDC_ALL_USERS_CHECK)) return L"all-users";
  if (GetDlgItem(page, IDC_DIRECTORY_EDIT)) return L"directory";
  if (GetDlgItem(page, IDC_DIRECTX_CHECK)) return L"directx";
  if (GetDlgItem(page, IDC_PROGRESS)) return L"copy";
  return L"page";
}

// One message box: picture, then Yes (or OK).
void AnswerBox(HWND box) {
  Shot(box, L"message");
  Press(box, GetDlgItem(box, IDYES) ? IDYES : IDOK);
  while (IsWindow(box) && !TimedOut()) Sleep(5);
}
}  // namespace

int Drive(std::wstring commandLine, int timeoutSeconds);

int wmain(int argc, wchar_t** argv) {
  int timeoutSeconds = 120;
  std::wstring commandLine;
  for (int i = 1; i < argc; ++i) {
    if (wcscmp(argv[i], L"--shots") == 0 && i + 1 < argc) {
      shotDirectory = argv[++i];
    } else if (wcscmp(argv[i], L"--timeout") == 0 && i + 1 < argc) {
      timeoutSeconds = _wtoi(argv[++i]);
    } else if (wcscmp(argv[i], L"--run") == 0) {
      for (++i; i < argc; ++i)
        commandLine += (commandLine.empty() ? L"\"" : L" \"") + std::wstring(argv[i]) + L"\"";
    }
  }
  if (commandLine.empty()) {
    fprintf(stderr, "usage: wizard-driver [--shots DIR] [--timeout S] --run SETUP.EXE [ARGS]\n");
    return 2;
  }
  const int status = Drive(commandLine, timeoutSeconds);
  if (!shotDirectory.empty()) {
    FILE* finished = _wfopen((shotDirectory + L"\\finished").c_str(), L"w");
    if (finished) {
      fprintf(finished, "%d\n", status);
      fclose(finished);
    }
  }
  return status;
}

int Drive(std::wstring commandLine, int timeoutSeconds) {
  const DWORD start = GetTickCount();
  deadline = start + static_cast<DWORD>(timeoutSeconds) * 1000;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    fprintf(stderr, "wizard-driver: cannot start %ls\n", commandLine.c_str());
    return 1;
  }
  CloseHandle(info.hThread);
  setupProcess = info.dwProcessId;
  HANDLE process = info.hProcess;

  HWND sheet = nullptr;
  while (!(sheet = TopWithChild(kNext)) && !TimedOut() && SetupRunning(process)) {
    if (HWND box = MessageBoxWindow()) AnswerBox(box);  // e.g. "already installed?"
    // The language question: the system's language, as offered.
    if (HWND language = TopWithChild(IDC_LANGUAGE_LIST)) {
      Shot(language, L"language");
      Press(language, IDOK);
      while (IsWindow(language) && !TimedOut()) Sleep(5);
    }
    Sleep(5);
  }
  if (!sheet) {
    DWORD exitCode = 1;
    if (!SetupRunning(process) && GetExitCodeProcess(process, &exitCode)) {
      // An unattended run: no wizard to click through.
      printf("installer ended after %lu ms\n", GetTickCount() - start);
      return static_cast<int>(exitCode);
    }
    fprintf(stderr, "wizard-driver: no wizard appeared\n");
    return 1;
  }
  // Shown: the first page is current and visible.
  HWND page = nullptr;
  while (!TimedOut()) {
    page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page && IsWindowVisible(page)) break;
    Sleep(2);
  }
  printf("first page after %lu ms\n", GetTickCount() - start);
  fflush(stdout);

  const DWORD pagesStart = GetTickCount();
  // The pages before the copy: a picture each, then Next.
  while (IsWindow(sheet) && !TimedOut()) {
    page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (!page) break;
    if (GetDlgItem(page, IDC_PROGRESS)) break;
    Shot(sheet, PageName(page));
    // A licence is accepted as a player would: by ticking its box.
    if (HWND accept = GetDlgItem(page, IDC_LICENSE_ACCEPT)) {
      SendMessageW(accept, BM_CLICK, 0, 0);
      while (!TimedOut() && !IsWindowEnabled(GetDlgItem(sheet, kNext))) Sleep(2);
    }
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    while (!TimedOut() && IsWindow(sheet) &&
           reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) == page) {
      if (HWND box = MessageBoxWindow()) AnswerBox(box);
      Sleep(2);
    }
  }
  printf("copy page after %lu ms (%lu ms on the pages before)\n", GetTickCount() - start,
         GetTickCount() - pagesStart);
  // The copy page: one picture while it copies, the installer held still.
  if (page && IsWindow(sheet) && !shotDirectory.empty()) {
    while (!TimedOut() && IsWindow(page) && Text(GetDlgItem(page, IDC_COPY_SOURCE)).empty())
      Sleep(1);
    // Painted first, then held still for the picture.
    RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HANDLE ui = OpenUiThread(sheet);
    if (ui && IsWindow(page)) {
      SuspendThread(ui);
      Shot(sheet, L"copy", false);
      ResumeThread(ui);
    }
    if (ui) CloseHandle(ui);
  }
  // Whatever comes next: message boxes, the result dialog, the end.
  while (SetupRunning(process) && !TimedOut()) {
    if (HWND box = MessageBoxWindow()) AnswerBox(box);
    if (HWND result = TopWithChild(IDC_RESULT_MESSAGE)) {
      printf("result dialog after %lu ms\n", GetTickCount() - start);
      Shot(result, L"result");
      // A player who only wanted the install: nothing launched.
      for (int id : {IDC_ACTION_0, IDC_ACTION_1, IDC_ACTION_2, IDC_ACTION_3, IDC_ACTION_4,
                     IDC_ACTION_5, IDC_ACTION_6, IDC_ACTION_7, IDC_ACTION_8, IDC_ACTION_9})
        SendMessageW(GetDlgItem(result, id), BM_SETCHECK, BST_UNCHECKED, 0);
      Press(result, IDOK);
      while (IsWindow(result) && !TimedOut()) Sleep(5);
    }
    Sleep(5);
  }
  printf("installer ended after %lu ms\n", GetTickCount() - start);
  if (TimedOut()) {
    fprintf(stderr, "wizard-driver: timed out\n");
    TerminateProcess(process, 3);
    return 1;
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process, &exitCode);
  CloseHandle(process);
  return static_cast<int>(exitCode);
}
