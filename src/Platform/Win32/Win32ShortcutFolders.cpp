#include "Platform/Win32/Win32Services.h"
// After <windows.h>:
#include <shlobj.h>

#include "Platform/Win32/WideText.h"

std::vector<std::string> Win32ShortcutFolders::Folders() {
  std::vector<std::string> folders;
  for (int id : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY,
                 CSIDL_DESKTOPDIRECTORY}) {
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0])
      folders.push_back(Utf8FromWide(path));
  }
  return folders;
}
