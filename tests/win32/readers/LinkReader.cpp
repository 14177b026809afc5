// Reads shortcuts back through the shell's link objects, for the checks:
//   link-reader --folders        the four folders that receive shortcuts
//   link-reader FILE.lnk ...     per link: path|target|working directory|description
// Everything in UTF-8, one line each.
#include <windows.h>
// After <windows.h>:
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>
#include <string>

namespace {
// Converts in two passes (first asking for the size, then filling) and writes the UTF-8 bytes to
// the raw standard output handle, so the console code page never changes them. The added newline
// keeps size above zero even for an empty line.
void Print(const std::wstring &line) {
  const std::wstring text = line + L"\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                      nullptr, nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

// Prints "?" when the folder cannot be resolved, so the line is still written and the failure
// shows in the output.
std::wstring SpecialFolder(int id) {
  wchar_t path[MAX_PATH] = {};
  return SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : L"?";
}
}  // namespace

int wmain(int argc, wchar_t **argv) {
  // The folder listing needs no COM, so it returns before COM is initialised.
  if (argc == 2 && std::wstring(argv[1]) == L"--folders") {
    Print(L"common-programs|" + SpecialFolder(CSIDL_COMMON_PROGRAMS));
    Print(L"programs|" + SpecialFolder(CSIDL_PROGRAMS));
    Print(L"common-desktop|" + SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY));
    Print(L"desktop|" + SpecialFolder(CSIDL_DESKTOPDIRECTORY));
    return 0;
  }
  // Shell link objects need COM on this thread; if it cannot start, the exit code is 2, which sets
  // it apart from unreadable links.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    IShellLinkW *link = nullptr;
    IPersistFile *file = nullptr;
    // The || chain stops at the first failing step, so later pointers stay null; the release calls
    // below check each pointer before releasing it.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&link))) ||
        FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))) ||
        FAILED(file->Load(argv[i], STGM_READ))) {
      Print(std::wstring(argv[i]) + L"|unreadable");
      ++failures;
    } else {
      wchar_t target[MAX_PATH * 2] = {}, directory[MAX_PATH * 2] = {},
                                description[MAX_PATH * 2] = {};
      // SLGP_RAWPATH returns the stored path with environment variables left unexpanded.
      link->GetPath(target, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
      // The narrow copy of the path loses other alphabets ("?"); the item
      // list, which the shell opens, keeps them.
      PIDLIST_ABSOLUTE items = nullptr;
      // The item list is asked for only when the path shows a '?', so plain paths keep the raw
      // form read above.
      if (std::wcschr(target, L'?') && link->GetIDList(&items) == S_OK && items) {
        SHGetPathFromIDListW(items, target);
        CoTaskMemFree(items);
      }
      link->GetWorkingDirectory(directory, MAX_PATH * 2);
      link->GetDescription(description, MAX_PATH * 2);
      Print(std::wstring(argv[i]) + L"|" + target + L"|" + directory + L"|" + description);
    }
    if (file) file->Release();
    if (link) link->Release();
  }
  CoUninitialize();
  // Exits with 1 if any link was unreadable; every link is still printed first.
  return failures ? 1 : 0;
}
