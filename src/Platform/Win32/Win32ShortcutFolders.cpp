/*
 * Lists folders where program shortcuts may lie. Folders asks the shell for the all-users and
 * current-user Programs and desktop folders and keeps those that resolve. OtherUsersFolders takes
 * the parent of the current profile as the profiles root and records where the current user's
 * Programs and desktop folders sit inside that profile. It then looks for the same relative
 * folders in each sibling profile directory. Both return UTF-8 paths and an empty vector when
 * nothing is found.
 */
#include "Platform/Win32/Win32Services.h"
// After <windows.h>:
#include <shlobj.h>

#include "Platform/Win32/WideText.h"

std::vector<std::string> Win32ShortcutFolders::Folders() {
  std::vector<std::string> folders;
  // The result follows this order. A folder that fails or comes back empty is skipped rather than
  // left as an empty entry.
  for (int id : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY,
                 CSIDL_DESKTOPDIRECTORY}) {
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0])
      folders.push_back(Utf8FromWide(path));
  }
  return folders;
}

std::vector<std::string> Win32ShortcutFolders::OtherUsersFolders() {
  std::vector<std::string> folders;
  wchar_t profile[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile)) ||
      !profile[0])
    return folders;
  const std::wstring own = profile;
  // For example, a profile of C:\Users\Name cuts at index 8, giving the root C:\Users. A missing
  // separator, or one at index 0, would leave no usable root.
  const size_t cut = own.find_last_of(L'\\');
  if (cut == std::wstring::npos || cut == 0) return folders;
  const std::wstring profiles = own.substr(0, cut);
  // Where the current user's folders lie in the profile, the others' lie in theirs.
  std::vector<std::wstring> below;
  for (int id : {CSIDL_PROGRAMS, CSIDL_DESKTOPDIRECTORY}) {
    wchar_t path[MAX_PATH] = {};
    // The test compares case-insensitively and includes the trailing backslash, so C:\Users\Name2
    // does not count as lying inside C:\Users\Name. A folder the shell places outside the profile
    // yields no relative path and is not looked for in other profiles.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path)) &&
        _wcsnicmp(path, (own + L"\\").c_str(), own.size() + 1) == 0)
      below.push_back(path + own.size());
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((profiles + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return folders;
  do {
    const std::wstring name = found.cFileName;
    // Folders only, never through a link; the current user's are in Folders().
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || name == L"." || name == L".." ||
        _wcsicmp((profiles + L"\\" + name).c_str(), own.c_str()) == 0)
      continue;
    for (const std::wstring& rest : below) {
      const std::wstring folder = profiles + L"\\" + name + rest;
      // Each candidate is checked on disk, since a profile need not hold every folder. Only
      // existing directories are kept.
      const DWORD attributes = GetFileAttributesW(folder.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        folders.push_back(Utf8FromWide(folder));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return folders;
}
