// Drives the uninstaller's windows from outside, as a player would: starts
// uninstall.exe, finds its question (a message box of any process but this
// one, since the uninstaller runs from a copy), reads it and answers Yes or
// No, then finds the progress window, waits for its Close button, reads its
// texts back and presses Close (or reads a message shown instead of the
// progress window, "told: ...", and presses OK). Writes what it read, as UTF-8 lines, to
// OUT. With --pause DIR it writes DIR\question.ready and DIR\done.ready when
// those windows are shown and waits for DIR\<name>.go (a picture taken).
//
//   uninstall-driver.exe OUT [--no] [--pause DIR] --run UNINSTALL.EXE [ARGS...]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kHeading = 100, kCurrent = 102, kList = 103;
DWORD deadline = 0;
std::wstring pauseDirectory;
FILE* out = nullptr;

bool TimedOut() { return GetTickCount() > deadline; }

// Asked with WM_GETTEXT: GetWindowText gives only captions across processes,
// not an edit control's text.
std::wstring Text(HWND window) {
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(length + 1),
               reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(length));
  return text;
}

void Put(const char* name, const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], n, nullptr,
                      nullptr);
  std::fprintf(out, "%s: %s\n", name, utf8.c_str());
  std::fflush(out);
}

void Pause(const wchar_t* name) {
  if (pauseDirectory.empty()) return;
  const std::wstring base = pauseDirectory + L"\\" + name;
  if (FILE* f = _wfopen((base + L".ready").c_str(), L"w")) std::fclose(f);
  while (GetFileAttributesW((base + L".go").c_str()) == INVALID_FILE_ATTRIBUTES && !TimedOut())
    Sleep(20);
}

struct Search {
  const wchar_t* windowClass;
  HWND found;
};

BOOL CALLBACK FindTop(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() || !IsWindowVisible(window) ||
      wcscmp(name, search->windowClass) != 0)
    return TRUE;
  search->found = window;
  return FALSE;
}

// Waits for a visible top-level window of that class; null on time-out.
HWND WaitFor(const wchar_t* windowClass, HANDLE process) {
  while (!TimedOut()) {
    Search search = {windowClass, nullptr};
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0) return nullptr;
  }
  return nullptr;
}

void Press(HWND window, int id) {
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  out = _wfopen(argv[1], L"w");
  if (!out) return 2;
  bool answerNo = false;
  std::wstring commandLine;
  for (int i = 2; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--no") {
      answerNo = true;
    } else if (arg == L"--pause" && i + 1 < argc) {
      pauseDirectory = argv[++i];
    } else if (arg == L"--run") {
      for (++i; i < argc; ++i)
        commandLine += std::wstring(commandLine.empty() ? L"" : L" ") + L"\"" + argv[i] + L"\"";
    }
  }
  deadline = GetTickCount() + 60000;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(out, "error: cannot start the uninstaller (%lu)\n", GetLastError());
    return 1;
  }
  CloseHandle(process.hThread);

  if (HWND box = WaitFor(L"#32770", process.hProcess)) {
    Put("caption", Text(box));
    Put("question", Text(GetDlgItem(box, 0xFFFF)));
    Pause(L"question");
    Press(box, answerNo ? IDNO : IDYES);
    if (!answerNo) {
      // After the question: the progress window, or a message on its own
      // when the run refuses to start.
      while (!TimedOut() && IsWindow(box)) Sleep(20);
      HWND window = nullptr, message = nullptr;
      while (!TimedOut() && !window && !message) {
        Search progress = {L"GameSetupUninstall", nullptr}, told = {L"#32770", nullptr};
        EnumWindows(FindTop, reinterpret_cast<LPARAM>(&progress));
        EnumWindows(FindTop, reinterpret_cast<LPARAM>(&told));
        window = progress.found;
        message = told.found;
        if (!window && !message && WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0)
          break;
      }
      if (message && !window) {
        Put("told", Text(GetDlgItem(message, 0xFFFF)));
        Press(message, IDOK);
      } else if (window) {
        // Finished once its one button reads Close (or what the table calls it).
        const std::wstring cancel = Text(GetDlgItem(window, IDCANCEL));
        while (!TimedOut() && IsWindow(window) && Text(GetDlgItem(window, IDCANCEL)) == cancel)
          Sleep(20);
        Put("window", Text(window));
        Put("heading", Text(GetDlgItem(window, kHeading)));
        Put("current", Text(GetDlgItem(window, kCurrent)));
        Put("list", Text(GetDlgItem(window, kList)));
        Put("listShown", IsWindowVisible(GetDlgItem(window, kList)) ? L"yes" : L"no");
        Put("button", Text(GetDlgItem(window, IDCANCEL)));
        Pause(L"done");
        Press(window, IDCANCEL);
      } else {
        std::fprintf(out, "error: no progress window\n");
      }
    }
  } else {
    std::fprintf(out, "error: no question\n");
  }
  WaitForSingleObject(process.hProcess, static_cast<DWORD>(deadline - GetTickCount()));
  DWORD code = 999;
  GetExitCodeProcess(process.hProcess, &code);
  std::fprintf(out, "exit: %lu\n", code);
  std::fclose(out);
  return 0;
}
