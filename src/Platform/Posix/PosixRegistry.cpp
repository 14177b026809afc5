// The native registry: a text file of keys and values, so that the product
// key, the uninstall entry and the script's values of a native installation
// are kept and found by the next run. It lies at
// $XDG_DATA_HOME/game-setup/registry (or ~/.local/share/game-setup/registry);
// one record per line, fields split by tabs, with "\\", "\t" and "\n" for a
// backslash, tab and line feed inside a field:
//   game-setup-registry 1
//   key     <root> <key>
//   value   <root> <key> <name> sz|dword <data>
// The roots are HKLM, HKCR and HKCU; keys and names compare without regard to
// ASCII case, as in the Windows registry.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Os/FileOps.h"
#include "Platform/Posix/PosixServices.h"
#include "Platform/Posix/XdgFolders.h"
#include "Platform/RegistryRootName.h"
#include "Strings/TabRecord.h"
#include "Strings/TextUtil.h"

namespace {
// Every store file must begin with exactly this line; Load reads a file that begins otherwise as
// empty and not valid.
const char kHeader[] = "game-setup-registry 1";

// Backslashes separate levels; doubled or trailing ones name no level.
std::string CleanKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}
}  // namespace

std::string PosixRegistry::StorePath() const {
  const std::string data = XdgFolders::DataHome();
  return data.empty() ? std::string() : data + "/game-setup/registry";
}

// Reads the file again on every call. No path or no file gives an empty store that is not valid;
// CreateKey still writes it when there is no file, but the deleters refuse it.
PosixRegistry::Store PosixRegistry::Load() const {
  Store store;
  std::string text;
  const std::string path = StorePath();
  if (path.empty() || !FileOps::ReadWholeFile(path, text)) return store;
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // Steps past the line feed; a last line without one ends at the text's end and stops the loop.
    start = end + 1;
    if (first) {
      first = false;
      if (line != kHeader) return Store();  // not ours: read as empty, never written over
      continue;
    }
    const std::vector<std::string> f = SplitEscapedFields(line);
    // Records with another tag or field count are skipped. Map keys join the root and the
    // upper-cased key, so Software\Game and SOFTWARE\game are one key.
    if (f.size() == 3 && f[0] == "key") {
      // A later key record spelled in another case replaces the kept spelling.
      store.keys[f[1] + ":" + UpperAscii(f[2])].name = f[2];
    } else if (f.size() == 6 && f[0] == "value") {
      Key& key = store.keys[f[1] + ":" + UpperAscii(f[2])];
      // A value read before its key record still creates the key, spelled as in the value record.
      if (key.name.empty()) key.name = f[2];
      key.values[UpperAscii(f[3])] = Value{f[3], f[4] == "dword", f[5]};
    }
  }
  // An empty file never reaches the header check, so it also counts as ours.
  store.valid = true;
  return store;
}

bool PosixRegistry::Save(const Store& store) const {
  const std::string path = StorePath();
  if (path.empty()) return false;
  // The folders on the way, then a whole new file renamed over the old one.
  const std::string folder = path.substr(0, path.rfind('/'));
  // Makes each folder on the way, skipping the empty prefix before the leading slash: /a/b tries
  // /a, then /a/b. Failures, including ones for folders that exist, are ignored; a real one shows
  // as the open failing.
  for (size_t at = 1; at <= folder.size(); ++at)
    if (at == folder.size() || folder[at] == '/') ::mkdir(folder.substr(0, at).c_str(), 0700);
  std::string text = std::string(kHeader) + "\n";
  // Each key line is followed by its values, in map order: root, then upper-cased name.
  for (const auto& entry : store.keys) {
    // The root is the text before the first colon of the map key.
    const std::string root = entry.first.substr(0, entry.first.find(':'));
    const Key& key = entry.second;
    text += "key\t" + root + "\t" + EscapeField(key.name) + "\n";
    for (const auto& value : key.values)
      text += "value\t" + root + "\t" + EscapeField(key.name) + "\t" +
              EscapeField(value.second.name) + "\t" + (value.second.number ? "dword" : "sz") +
              "\t" + EscapeField(value.second.data) + "\n";
  }
  // The old file stays whole until the rename; on any failure the side file is removed and the
  // store is left as it was.
  const std::string temporary = path + ".new";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool PosixRegistry::KeyExists(RegistryRoot root, const std::string& key) {
  // A foreign file loads as empty, so no key is found in it.
  const Store store = Load();
  return store.keys.count(std::string(RegistryRootName(root)) + ":" + UpperAscii(CleanKey(key))) !=
         0;
}

bool PosixRegistry::ReadValue(RegistryRoot root, const std::string& key,
                              const std::string& valueName, std::string& data, uint32_t maxBytes) {
  StoredValue value;
  if (!ReadStoredValue(root, key, valueName, value)) return false;
  // A number as the system hands out a DWORD; text with room for its terminator.
  const size_t room = value.type == kStoredNumber ? value.bytes.size() : value.bytes.size() + 1;
  // Too little room fails and leaves data as it was.
  if (room > maxBytes) return false;
  data = value.bytes;
  return true;
}

bool PosixRegistry::DeleteKeyIfLeaf(RegistryRoot root, const std::string& key) {
  Store store = Load();
  const std::string name = std::string(RegistryRootName(root)) + ":" + UpperAscii(CleanKey(key));
  if (!store.valid || !store.keys.count(name)) return false;
  // Any key that begins with this one and a backslash is a subkey and blocks the delete: HKCU:A\B
  // blocks HKCU:A, HKCU:AB does not. The key's own values do not block it.
  for (const auto& entry : store.keys)
    if (entry.first.size() > name.size() &&
        entry.first.compare(0, name.size() + 1, name + "\\") == 0)
      return false;
  store.keys.erase(name);
  return Save(store);
}

bool PosixRegistry::CreateKey(RegistryRoot root, const std::string& key,
                              std::vector<std::string>* created) {
  Store store = Load();
  const std::string clean = CleanKey(key);
  if (clean.empty() || StorePath().empty()) return false;
  if (!store.valid && FileOps::PathExists(StorePath()))
    return false;  // a file that is not ours stays
  bool changed = false;
  // Every prefix ending at a backslash, and the whole key, becomes a key: A\B\C adds A, A\B and
  // A\B\C where missing, reported to created in that order.
  for (size_t at = 0; at <= clean.size(); ++at) {
    if (at != clean.size() && clean[at] != '\\') continue;
    const std::string level = clean.substr(0, at);
    const std::string name = std::string(RegistryRootName(root)) + ":" + UpperAscii(level);
    if (store.keys.count(name)) continue;
    store.keys[name].name = level;
    if (created) created->push_back(level);
    changed = true;
  }
  // When every level already existed, nothing is written and the call succeeds.
  return !changed || Save(store);
}

bool PosixRegistry::SetValue(RegistryRoot root, const std::string& key,
                             const std::string& valueName, bool number, const std::string& data) {
  // CreateKey saves any new levels and refuses a foreign file; the store is then loaded again so
  // the value joins the saved levels.
  if (!CreateKey(root, key, nullptr)) return false;
  Store store = Load();
  Key& k = store.keys[std::string(RegistryRootName(root)) + ":" + UpperAscii(CleanKey(key))];
  // Replaces a value of the same name in any case, keeping the new spelling.
  k.values[UpperAscii(valueName)] = Value{valueName, number, data};
  return Save(store);
}

bool PosixRegistry::SetStringValue(RegistryRoot root, const std::string& key,
                                   const std::string& valueName, const std::string& data) {
  return SetValue(root, key, valueName, false, data);
}

bool PosixRegistry::SetNumberValue(RegistryRoot root, const std::string& key,
                                   const std::string& valueName, uint32_t data) {
  // Stored as decimal text and marked dword.
  return SetValue(root, key, valueName, true, std::to_string(data));
}

bool PosixRegistry::DeleteKeyIfEmpty(RegistryRoot root, const std::string& key) {
  Store store = Load();
  const std::string name = std::string(RegistryRootName(root)) + ":" + UpperAscii(CleanKey(key));
  const auto k = store.keys.find(name);
  // Unlike DeleteKeyIfLeaf, a key that still holds values is kept.
  if (!store.valid || k == store.keys.end() || !k->second.values.empty()) return false;
  for (const auto& entry : store.keys)
    if (entry.first.size() > name.size() &&
        entry.first.compare(0, name.size() + 1, name + "\\") == 0)
      return false;
  store.keys.erase(k);
  return Save(store);
}

// The store knows text and 32-bit numbers, with the system's type numbers.
bool PosixRegistry::ReadStoredValue(RegistryRoot root, const std::string& key,
                                    const std::string& valueName, StoredValue& value) {
  const Store store = Load();
  const auto k =
      store.keys.find(std::string(RegistryRootName(root)) + ":" + UpperAscii(CleanKey(key)));
  if (k == store.keys.end()) return false;
  const auto v = k->second.values.find(UpperAscii(valueName));
  if (v == k->second.values.end()) return false;
  // Numbers go out as four bytes, low byte first: 258 gives 02 01 00 00. Data that is not digits
  // reads as 0.
  if (v->second.number) {
    const uint32_t number =
        static_cast<uint32_t>(std::strtoul(v->second.data.c_str(), nullptr, 10));
    value.type = kStoredNumber;
    value.bytes.clear();
    for (int shift = 0; shift < 32; shift += 8)
      value.bytes += static_cast<char>((number >> shift) & 0xFF);
  } else {
    value.type = kStoredText;
    value.bytes = v->second.data;
  }
  return true;
}

bool PosixRegistry::WriteStoredValue(RegistryRoot root, const std::string& key,
                                     const std::string& valueName, const StoredValue& value) {
  // Only text or a number of exactly four bytes is stored; any other type or length fails.
  if (value.type == kStoredNumber && value.bytes.size() == 4) {
    uint32_t number = 0;
    // Low byte first, so bytes 02 01 00 00 give 258.
    for (int i = 3; i >= 0; --i)
      number = (number << 8) | static_cast<unsigned char>(value.bytes[i]);
    return SetNumberValue(root, key, valueName, number);
  }
  if (value.type == kStoredText) return SetStringValue(root, key, valueName, value.bytes);
  return false;
}

bool PosixRegistry::DeleteValue(RegistryRoot root, const std::string& key,
                                const std::string& valueName) {
  Store store = Load();
  const auto k =
      store.keys.find(std::string(RegistryRootName(root)) + ":" + UpperAscii(CleanKey(key)));
  if (!store.valid) return false;
  // A missing key or value counts as deleted, with no write; only a foreign file refuses.
  if (k == store.keys.end() || !k->second.values.erase(UpperAscii(valueName))) return true;
  return Save(store);
}
