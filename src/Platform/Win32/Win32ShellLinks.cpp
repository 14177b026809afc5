// Shortcuts through the shell's link objects, and the shell's special
// folders that receive them.
#include <windows.h>
// After <windows.h>:
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>

#include "Platform/Win32/WideText.h"
#include "Platform/Win32/Win32Services.h"

namespace {
// Maps each ShellFolder to its shell CSIDL value. A value outside the four cases falls through to
// the current user's Programs folder.
int FolderId(ShellFolder folder) {
  switch (folder) {
    case ShellFolder::CommonPrograms:
      return CSIDL_COMMON_PROGRAMS;
    case ShellFolder::Programs:
      return CSIDL_PROGRAMS;
    case ShellFolder::CommonDesktop:
      return CSIDL_COMMON_DESKTOPDIRECTORY;
    case ShellFolder::Desktop:
      return CSIDL_DESKTOPDIRECTORY;
  }
  return CSIDL_PROGRAMS;
}

// COM for the calling thread for as long as it lives.
class ComScope {
 public:
  // Remembers whether CoInitializeEx succeeded, so the destructor balances only a successful call.
  // S_FALSE, returned when the thread already has a matching apartment, counts as success and is
  // balanced too. A thread already in another apartment mode gets a failure and is left as it was.
  ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (ok_) CoUninitialize();
  }
  ComScope(const ComScope &) = delete;
  ComScope &operator=(const ComScope &) = delete;

 private:
  bool ok_;
};
}  // namespace

// SHGetFolderPathW fills a MAX_PATH wide buffer, which is converted to UTF-8. An empty result
// counts as failure even when the call reported success.
bool Win32ShellLinks::SpecialFolder(ShellFolder folder, std::string &path) {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, FolderId(folder), nullptr, SHGFP_TYPE_CURRENT, buffer)))
    return false;
  path = Utf8FromWide(buffer);
  return !path.empty();
}

bool Win32ShellLinks::CreateLink(const std::string &linkPath, const std::string &target,
                                 const std::string &description,
                                 const std::string &workingDirectory) {
  // Declared before the interface pointers, so COM stays initialized until both interfaces are
  // released and only then uninitializes when the scope ends.
  ComScope com;
  IShellLinkW *link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void **>(&link))))
    return false;
  // Only the result of Save decides the return value. The setter results are not consulted.
  link->SetPath(WideFromUtf8(target).c_str());
  link->SetDescription(WideFromUtf8(description).c_str());
  link->SetWorkingDirectory(WideFromUtf8(workingDirectory).c_str());
  bool saved = false;
  IPersistFile *file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
    // TRUE makes the saved file the link object's current file. The path goes through the same
    // UTF-8 to wide conversion as the other strings.
    saved = SUCCEEDED(file->Save(WideFromUtf8(linkPath).c_str(), TRUE));
    file->Release();
  }
  link->Release();
  return saved;
}

bool Win32ShellLinks::ReadLink(const std::string &linkPath, std::string &target) {
  ComScope com;
  IShellLinkW *link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void **>(&link))))
    return false;
  bool read = false;
  IPersistFile *file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
    wchar_t path[MAX_PATH] = {};
    // SLGP_RAWPATH: the path as stored, not resolved or searched for.
    read = SUCCEEDED(file->Load(WideFromUtf8(linkPath).c_str(), STGM_READ)) &&
           link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK && path[0];
    // A "?" is in no file name: the link's narrow copy of its path lost
    // letters of another alphabet; its item list keeps them.
    PIDLIST_ABSOLUTE items = nullptr;
    // The item list is only consulted when the raw path holds a "?". Its resolved wide path
    // replaces the raw one only when it is non-empty; otherwise the raw path with its "?" is kept.
    // The list is freed with CoTaskMemFree either way.
    if (read && std::wcschr(path, L'?') && link->GetIDList(&items) == S_OK && items) {
      wchar_t full[MAX_PATH] = {};
      if (SHGetPathFromIDListW(items, full) && full[0]) std::wcscpy(path, full);
      CoTaskMemFree(items);
    }
    // target is left untouched when loading or reading the path fails.
    if (read) target = Utf8FromWide(path);
    file->Release();
  }
  link->Release();
  return read;
}
