/*
 * Reads named RT_RCDATA resources from the running program or from a selected module file.
 * SelectModule records the path and frees any library already loaded. Module opens the selected
 * file as a data file on the first Find, and the destructor frees it. ReadFromFile instead hands
 * the name to PeModuleResources opened on the same file.
 */
#include "Os/Win32/WidePath.h"
#include "Platform/Win32/Win32Services.h"

#include "Common/AppFrame.h"
#include "PeFile/PeImage.h"

Win32Resources::~Win32Resources() {
  if (loaded_) FreeLibrary(loaded_);
}

void Win32Resources::SelectModule(const std::string &path) {
  // Reselecting the same path keeps the module already open.
  if (path == path_) return;
  if (loaded_) FreeLibrary(loaded_);
  loaded_ = nullptr;
  // Cleared so the next lookup tries the new file.
  opened_ = false;
  path_ = path;
}

std::wstring Win32Resources::ModuleFile() const {
  wchar_t buffer[MAX_PATH * 4];
  if (path_.empty()) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    // A result that fills the buffer may be cut short, so it counts as failure and an empty name
    // is returned.
    return length > 0 && length < MAX_PATH * 4 ? std::wstring(buffer, length) : std::wstring();
  }
  // A bare name would otherwise be looked for along the library search
  // path; the user means a file here.
  const std::wstring given = WidePath::FromUtf8(path_);
  const DWORD length = GetFullPathNameW(given.c_str(), MAX_PATH * 4, buffer, nullptr);
  // If no full path can be formed, the given text is used as it is.
  return length > 0 && length < MAX_PATH * 4 ? std::wstring(buffer, length) : given;
}

HMODULE Win32Resources::Module() {
  // No file selected: the running program's own image.
  if (path_.empty()) return GetModuleHandleA(nullptr);
  if (!opened_) {
    // Opened once, on the first lookup.
    opened_ = true;
    // As a data file: its resources are mapped, none of its code runs.
    loaded_ = LoadLibraryExW(ModuleFile().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Warned about once; later lookups return nullptr without trying again.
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
  // data points into the loaded module and stays valid only until another path is selected or this
  // object is destroyed.
  size = SizeofResource(module, info);
  return true;
}

bool Win32Resources::ReadFromFile(const std::string &name, std::string &bytes) {
  bytes.clear();
  PeModuleResources module;
  return module.Open(WidePath::ToUtf8(ModuleFile())) && module.Copy(name, bytes);
}
