#include "Os/Win32/WidePath.h"
#include "Platform/Win32/Win32Services.h"

#include "Common/AppFrame.h"

Win32Resources::~Win32Resources() {
  if (loaded_) FreeLibrary(loaded_);
}

void Win32Resources::SelectModule(const std::string &path) {
  if (path == path_) return;
  if (loaded_) FreeLibrary(loaded_);
  loaded_ = nullptr;
  opened_ = false;
  path_ = path;
}

HMODULE Win32Resources::Module() {
  if (path_.empty()) return GetModuleHandleA(nullptr);
  if (!opened_) {
    // Opened once, on the first lookup. A bare name would otherwise be looked
    // for along the library search path; the user means a file here.
    opened_ = true;
    const std::wstring given = WidePath::FromUtf8(path_);
    wchar_t full[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(given.c_str(), MAX_PATH * 4, full, nullptr);
    const wchar_t *file = (length > 0 && length < MAX_PATH * 4) ? full : given.c_str();
    // As a data file: its resources are mapped, none of its code runs.
    loaded_ = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!loaded_)
      GAppFrame()->WarningF("Package module '%s' cannot be opened (%lu)", path_.c_str(),
                            GetLastError());
  }
  return loaded_;
}

bool Win32Resources::Find(const std::string &name, const unsigned char *&data, uint32_t &size) {
  data = nullptr;
  size = 0;
  HMODULE module = Module();
  if (!module) return false;
  HRSRC info = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!info) return false;
  HGLOBAL loaded = LoadResource(module, info);
  if (!loaded) return false;
  const void *bytes = LockResource(loaded);
  if (!bytes) return false;
  data = static_cast<const unsigned char *>(bytes);
  size = SizeofResource(module, info);
  return true;
}
