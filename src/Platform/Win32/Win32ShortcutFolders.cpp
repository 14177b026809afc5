#include "Platform/Win32/Win32Services.h"
// After <windows.h>:
#include <shlobj.h>

#include <initializer_list>

#include "Platform/Win32/WideText.h"

namespace {
// The paths of those special folders the system provides.
std::vector<std::string> SpecialFolders(std::initializer_list<int> ids) {
  std::vector<std::string> folders;
  for (int id : ids) {
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0])
      folders.push_back(Utf8FromWide(path));
  }
  return folders;
}
}  // namespace

std::vector<std::string> Win32ShortcutFolders::Folders() {
  return SpecialFolders({CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY,
                         CSIDL_DESKTOPDIRECTORY});
}

std::vector<std::string> Win32ShortcutFolders::SystemFolders() {
  return SpecialFolders({CSIDL_COMMON_STARTUP, CSIDL_STARTUP, CSIDL_COMMON_ALTSTARTUP,
                         CSIDL_ALTSTARTUP, CSIDL_COMMON_ADMINTOOLS, CSIDL_ADMINTOOLS});
}
