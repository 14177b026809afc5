// Registry writes: keys opened or created level by level (so that the
// levels this run creates are known), string and number values, through
// the wide functions so that names in any language survive.
#include "Platform/Win32/WideText.h"
#include "Platform/Win32/Win32Services.h"

namespace {
// Opens or creates one key for writing values; nullptr on failure.
HKEY OpenForWriting(RegistryRoot root, const std::string &key, DWORD *disposition = nullptr) {
  HKEY handle = nullptr;
  DWORD ignored = 0;
  const std::wstring wide = WideFromUtf8(key);
  // Creates every missing level in one call. The disposition tells a new key (REG_CREATED_NEW_KEY)
  // from an existing one, and a local receives it when the caller passes none. The access is
  // enough to set values and make subkeys, not to read.
  if (RegCreateKeyExW(RegistryRootKey(root), wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, &handle,
                      disposition ? disposition : &ignored) != ERROR_SUCCESS)
    return nullptr;
  return handle;
}
}  // namespace

bool Win32Registry::CreateKey(RegistryRoot root, const std::string &key,
                              std::vector<std::string> *created) {
  // An empty key has no level to create.
  if (key.empty()) return false;
  // at runs one past the last character so the whole key is the final level; each backslash ends a
  // prefix. For "A\B\C" the levels opened are "A", then "A\B", then "A\B\C".
  for (size_t at = 0; at <= key.size(); ++at) {
    if (at != key.size() && key[at] != '\\') continue;
    const std::string level = key.substr(0, at);
    // A leading backslash gives an empty prefix and a doubled or trailing one gives a prefix
    // ending in a backslash; both are skipped, so "A\" opens only "A".
    if (level.empty() || level.back() == '\\') continue;
    DWORD disposition = 0;
    HKEY handle = OpenForWriting(root, level, &disposition);
    // The walk stops at the first failure; levels made before it stay in the registry and in
    // created.
    if (!handle) return false;
    RegCloseKey(handle);
    // Only levels this call made are recorded, outermost first.
    if (disposition == REG_CREATED_NEW_KEY && created) created->push_back(level);
  }
  return true;
}

bool Win32Registry::SetStringValue(RegistryRoot root, const std::string &key,
                                   const std::string &valueName, const std::string &data) {
  HKEY handle = OpenForWriting(root, key);
  if (!handle) return false;
  const std::wstring name = WideFromUtf8(valueName);
  const std::wstring text = WideFromUtf8(data);
  // The terminating zero is part of the value's size.
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  // An empty value name is passed as null, which writes the key's default value.
  const LONG status = RegSetValueExW(handle, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                     reinterpret_cast<const BYTE *>(text.c_str()), bytes);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

bool Win32Registry::SetNumberValue(RegistryRoot root, const std::string &key,
                                   const std::string &valueName, uint32_t data) {
  HKEY handle = OpenForWriting(root, key);
  if (!handle) return false;
  const std::wstring name = WideFromUtf8(valueName);
  // Copied into a DWORD so exactly four bytes are written as REG_DWORD.
  const DWORD value = data;
  const LONG status = RegSetValueExW(handle, name.empty() ? nullptr : name.c_str(), 0, REG_DWORD,
                                     reinterpret_cast<const BYTE *>(&value), sizeof value);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

bool Win32Registry::ReadStoredValue(RegistryRoot root, const std::string &key,
                                    const std::string &valueName, StoredValue &value) {
  HKEY handle = nullptr;
  // Opened for querying only.
  if (RegOpenKeyExW(RegistryRootKey(root), WideFromUtf8(key).c_str(), 0, KEY_QUERY_VALUE,
                    &handle) != ERROR_SUCCESS)
    return false;
  const std::wstring name = WideFromUtf8(valueName);
  DWORD type = 0, size = 0;
  // The first call asks only for the type and size.
  LONG status = RegQueryValueExW(handle, name.empty() ? nullptr : name.c_str(), nullptr, &type,
                                 nullptr, &size);
  std::string bytes(size, '\0');
  // A zero-size value skips the second read and yields empty bytes.
  if (status == ERROR_SUCCESS && size > 0)
    status = RegQueryValueExW(handle, name.empty() ? nullptr : name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE *>(&bytes[0]), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) return false;
  // Trimmed to the size the second call reports. If the value grew between the two calls, the
  // second call fails with ERROR_MORE_DATA and false is returned.
  bytes.resize(size);
  value.type = type;
  // The raw type and bytes are kept as stored, with no string conversion, so WriteStoredValue can
  // put the value back unchanged.
  value.bytes = bytes;
  return true;
}

bool Win32Registry::WriteStoredValue(RegistryRoot root, const std::string &key,
                                     const std::string &valueName, const StoredValue &value) {
  HKEY handle = OpenForWriting(root, key);
  if (!handle) return false;
  const std::wstring name = WideFromUtf8(valueName);
  // Type and bytes are written as given; string data is whatever wide bytes the caller holds, such
  // as those ReadStoredValue returned.
  const LONG status = RegSetValueExW(handle, name.empty() ? nullptr : name.c_str(), 0, value.type,
                                     reinterpret_cast<const BYTE *>(value.bytes.data()),
                                     static_cast<DWORD>(value.bytes.size()));
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

bool Win32Registry::DeleteValue(RegistryRoot root, const std::string &key,
                                const std::string &valueName) {
  HKEY handle = nullptr;
  const LONG opened =
      RegOpenKeyExW(RegistryRootKey(root), WideFromUtf8(key).c_str(), 0, KEY_SET_VALUE, &handle);
  // A missing key means the value is already gone, which counts as success, as a missing value
  // does below.
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  const std::wstring name = WideFromUtf8(valueName);
  const LONG status = RegDeleteValueW(handle, name.empty() ? nullptr : name.c_str());
  RegCloseKey(handle);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}
