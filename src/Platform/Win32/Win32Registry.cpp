#include "Platform/Win32/Win32Services.h"

#include "Platform/Win32/WideText.h"

#include <vector>

namespace {

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

HKEY RegistryRootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::LocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegistryRoot::ClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentUser:
      return HKEY_CURRENT_USER;
  }
  return HKEY_LOCAL_MACHINE;
}

bool Win32Registry::KeyExists(RegistryRoot root, const std::string &key) {
  // Wide, as the keys are written: names in any language are found.
  HKEY handle = nullptr;
  if (RegOpenKeyW(RegistryRootKey(root), WideFromUtf8(key).c_str(), &handle) != ERROR_SUCCESS)
    return false;
  RegCloseKey(handle);
  return true;
}

bool Win32Registry::ReadValue(RegistryRoot root, const std::string &key,
                              const std::string &valueName, std::string &data, uint32_t maxBytes) {
  // Wide, as the values are written: a folder in any language reads back
  // as the UTF-8 text the installer works with.
  HKEY handle = nullptr;
  if (RegOpenKeyW(RegistryRootKey(root), WideFromUtf8(key).c_str(), &handle) != ERROR_SUCCESS)
    return false;
  const std::wstring name = WideFromUtf8(valueName);
  DWORD type = 0;
  DWORD size = 0;
  LONG status = RegQueryValueExW(handle, name.c_str(), nullptr, &type, nullptr, &size);
  std::vector<unsigned char> buffer(static_cast<size_t>(size) + sizeof(wchar_t));
  if (status == ERROR_SUCCESS)
    status = RegQueryValueExW(handle, name.c_str(), nullptr, &type, buffer.data(), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) return false;
  if (!IsStringType(type)) {
    if (size > maxBytes) return false;
    data.assign(reinterpret_cast<const char *>(buffer.data()), size);
    return true;
  }
  // String data carries its terminating zero; callers want the text only.
  std::wstring text(reinterpret_cast<const wchar_t *>(buffer.data()), size / sizeof(wchar_t));
  if (!text.empty() && text.back() == L'\0') text.pop_back();
  std::string utf8 = Utf8FromWide(text);
  // The limit counts the terminator, as a buffer of the system's would.
  if (utf8.size() + 1 > maxBytes) return false;
  data = std::move(utf8);
  return true;
}

bool Win32Registry::DeleteKeyIfLeaf(RegistryRoot root, const std::string &key) {
  const std::wstring wide = WideFromUtf8(key);
  HKEY handle = nullptr;
  if (RegOpenKeyW(RegistryRootKey(root), wide.c_str(), &handle) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0;
  const LONG status = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subkeys, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(handle);
  // A key that still has subkeys belongs to someone else as well.
  if (status != ERROR_SUCCESS || subkeys != 0) return false;
  return RegDeleteKeyW(RegistryRootKey(root), wide.c_str()) == ERROR_SUCCESS;
}

bool Win32Registry::DeleteKeyIfEmpty(RegistryRoot root, const std::string &key) {
  const std::wstring wide = WideFromUtf8(key);
  HKEY handle = nullptr;
  if (RegOpenKeyW(RegistryRootKey(root), wide.c_str(), &handle) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0, values = 0;
  const LONG status = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subkeys, nullptr,
                                       nullptr, &values, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || subkeys != 0 || values != 0) return false;
  return RegDeleteKeyW(RegistryRootKey(root), wide.c_str()) == ERROR_SUCCESS;
}
