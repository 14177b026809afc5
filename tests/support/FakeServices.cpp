/*
 * Each service records its calls in public vectors and answers from public fields a test sets
 * beforehand. The registry stores every key under a folded "root number:lower-case key" string
 * that maps to its values, and keeps the spelling a key was first created with so Dump can show
 * it. Resource lookups search only the module chosen by the last SelectModule. Services() hands
 * out pointers to these members, so the FakeServices must outlive the SetupServices it returns.
 * Services() also connects processes to system, which StartCommand reads the current directory
 * from.
 */
#include "support/FakeServices.h"

#include <algorithm>
#include <cctype>

#include "Os/FileOps.h"
#include "Platform/EnvironmentText.h"

namespace {
std::string Lower(std::string text) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

// For example, root 1 with "Software\Foo" folds to "1:software\foo". Equal keys under different
// roots never collide.
std::string FakeRegistry::Fold(RegistryRoot root, const std::string &key) {
  return std::to_string(static_cast<int>(root)) + ":" + Lower(key);
}

// operator[] adds an empty value map only when the key is missing and keeps existing values. It
// neither creates parent levels nor records a spelling, so Dump shows such keys lower-cased.
void FakeRegistry::AddKey(RegistryRoot root, const std::string &key) { keys_[Fold(root, key)]; }

void FakeRegistry::SetValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                            const std::string &data) {
  keys_[Fold(root, key)][Lower(valueName)] = data;
}

bool FakeRegistry::KeyExists(RegistryRoot root, const std::string &key) {
  // The query is logged before the lookup, so misses are recorded too.
  keyQueries.push_back({root, key, std::string()});
  return keys_.count(Fold(root, key)) != 0;
}

bool FakeRegistry::ReadValue(RegistryRoot root, const std::string &key,
                             const std::string &valueName, std::string &data, uint32_t maxBytes) {
  valueQueries.push_back({root, key, valueName});
  auto k = keys_.find(Fold(root, key));
  if (k == keys_.end()) return false;
  auto v = k->second.find(Lower(valueName));
  // A value "abc" needs 4 bytes with its terminator, so maxBytes 3 fails. On any failure, data is
  // left unchanged.
  if (v == k->second.end() || v->second.size() + 1 > maxBytes) return false;
  data = v->second;
  return true;
}

bool FakeSystemInfo::TempPath(std::string &path) {
  // Without a temporary folder, path is left untouched.
  if (!hasTempPath) return false;
  path = tempPath;
  return true;
}

bool FakeSystemInfo::ChangeCurrentDirectory(const std::string &path) {
  // The attempt is logged even when scripted to fail, and a failure leaves currentDirectory as it
  // was.
  directoryChanges.push_back(path);
  if (!changeDirectoryResult) return false;
  currentDirectory = path;
  return true;
}

std::string FakeSystemInfo::ExpandEnvironment(const std::string &text) {
  expandedTexts.push_back(text);
  // Environment names compare without case on Windows.
  return ExpandPercentVariables(text, [this](const std::string &name, std::string &value) {
    // This is a linear scan in map order, and the first case-insensitive match wins, so
    // %programfiles% finds "ProgramFiles".
    for (const auto &entry : environment)
      if (Lower(entry.first) == Lower(name)) {
        value = entry.second;
        return true;
      }
    return false;
  });
}

int FakeMessageBoxes::Show(const std::string &text, const std::string &caption, unsigned type) {
  shown.push_back({text, caption, type});
  // Scripted answers are consumed in order, one per box.
  if (!answers.empty()) {
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // The low four bits of the type select the button set.
  return (type & 0xF) == kMbYesNo ? kIdYes : kIdOk;
}

void FakeMessageBoxes::BeginWaitCursor() {
  ++waitBegins;
  // The maximum is taken after the increment, so begin, begin, end, begin gives maxWaitDepth 2.
  maxWaitDepth = std::max(maxWaitDepth, ++waitDepth);
}

void FakeMessageBoxes::EndWaitCursor() {
  ++waitEnds;
  // An unmatched End is still counted but never drives the depth below zero.
  if (waitDepth > 0) --waitDepth;
}

void FakeResources::Add(const std::string &name, const std::string &bytes,
                        const std::string &module) {
  // Adding the same module and name again replaces the bytes.
  resources_[{module, name}] = bytes;
}

void FakeResources::SelectModule(const std::string &path) {
  selectedModules.push_back(path);
  // current_ starts empty, so lookups before any SelectModule search the running executable's
  // resources.
  current_ = path;
}

bool FakeResources::Find(const std::string &name, const unsigned char *&data, uint32_t &size) {
  lookups.push_back(name);
  // The outputs are cleared first, so every failure leaves null and 0.
  data = nullptr;
  size = 0;
  if (std::find(unopenable_.begin(), unopenable_.end(), current_) != unopenable_.end())
    return false;
  auto found = resources_.find({current_, name});
  if (found == resources_.end()) return false;
  // The pointer refers to the stored string and stays usable until another Add replaces that
  // entry.
  data = reinterpret_cast<const unsigned char *>(found->second.data());
  size = static_cast<uint32_t>(found->second.size());
  return true;
}

bool FakeDirectX::GetVersion(const std::string &dllPath, uint32_t &v, uint32_t &r) {
  libraryPaths.push_back(dllPath);
  // When unavailable, both outputs are zero.
  v = available ? version : 0;
  r = available ? revision : 0;
  return available;
}

SetupServices FakeServices::Services() {
  SetupServices s;
  s.registry = &registry;
  s.system = &system;
  s.access = &access;
  s.messageBoxes = &messageBoxes;
  s.session = &session;
  s.resources = &resources;
  s.directx = &directx;
  s.drives = &drives;
  s.bitmaps = &bitmaps;
  s.gameExplorer = &gameExplorer;
  s.diskSpace = &diskSpace;
  // Until Services() runs, processes.system stays null and StartCommand records an empty
  // directory.
  processes.system = &system;
  s.processes = &processes;
  s.runLocks = &runLocks;
  s.shellLinks = &shellLinks;
  return s;
}

std::vector<std::string> FakeDrives::DriveRoots() {
  ++enumerations;
  std::vector<std::string> roots;
  for (const auto &d : drives) roots.push_back(d.root);
  return roots;
}

std::string FakeDrives::VolumeLabel(const std::string &root) {
  // Roots compare exactly, and an unknown root gets an empty label.
  for (const auto &d : drives)
    if (d.root == root) return d.label;
  return {};
}

BitmapHandle FakeBitmaps::LoadBitmapFile(const std::string &path) {
  attempts.push_back(path);
  for (const auto &p : loadable) {
    if (p == path) {
      handles_.push_back(path);
      // The handle is the number of loads so far, so the first is 1, never null. Loading the same
      // path twice gives two handles.
      return reinterpret_cast<BitmapHandle>(static_cast<uintptr_t>(handles_.size()));
    }
  }
  return nullptr;
}

void FakeBitmaps::FreeBitmap(BitmapHandle bitmap) {
  // Only non-null handles are counted, and they are not checked against the ones handed out.
  if (bitmap) ++freed;
}

bool FakeRegistry::HasKey(RegistryRoot root, const std::string &key) const {
  // Unlike KeyExists, this lookup is not logged, so test checks do not disturb keyQueries.
  return keys_.count(Fold(root, key)) != 0;
}

bool FakeRegistry::DeleteKeyIfLeaf(RegistryRoot root, const std::string &key) {
  const std::string folded = Fold(root, key);
  if (!keys_.count(folded)) return false;
  // Another key lies below when it starts with the folded key plus a backslash. "0:a\b" blocks
  // deleting "0:a", but "0:ab" does not.
  for (const auto &entry : keys_)
    if (entry.first.size() > folded.size() &&
        entry.first.compare(0, folded.size() + 1, folded + "\\") == 0)
      return false;
  keys_.erase(folded);
  return true;
}

bool FakeRegistry::DeleteKeyIfEmpty(RegistryRoot root, const std::string &key) {
  const auto found = keys_.find(Fold(root, key));
  // A key with values is kept. Otherwise the subkey check of DeleteKeyIfLeaf decides.
  if (found == keys_.end() || !found->second.empty()) return false;
  return DeleteKeyIfLeaf(root, key);
}

bool FakeDiskSpace::FreeBytes(const std::string &directory, uint64_t &bytes) {
  queries.push_back(directory);
  size_t best = 0;
  bool found = false;
  for (const auto &entry : freeByPrefix) {
    const std::string &prefix = entry.first;
    // Prefixes longer than the directory, or shorter than the best match so far, are skipped. With
    // "C:\" and "C:\Games", the directory "c:\games\x" gets the second entry's bytes.
    if (prefix.size() > directory.size() || (found && prefix.size() < best)) continue;
    bool same = true;
    for (size_t i = 0; i < prefix.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(prefix[i])) ==
             std::tolower(static_cast<unsigned char>(directory[i]));
    if (!same) continue;
    best = prefix.size();
    bytes = entry.second;
    found = true;
  }
  if (found) return true;
  // With answersOthers false, bytes is left untouched.
  if (!answersOthers) return false;
  bytes = otherBytes;
  return true;
}

bool FakeProcesses::Record(char how, const std::string &path, const std::string &directory) {
  for (const auto &bad : failing)
    if (bad == path) return false;
  started.push_back({how, path, directory});
  return true;
}

bool FakeProcesses::StartCommand(const std::string &commandLine) {
  // The directory is read at call time, so a later ChangeCurrentDirectory does not alter earlier
  // entries.
  return Record('E', commandLine, system ? system->CurrentDirectory() : std::string());
}

bool FakeProcesses::OpenDocument(const std::string &path, const std::string &workingDirectory) {
  return Record('O', path, workingDirectory);
}

bool FakeProcesses::RunAndWait(const std::string &path) { return Record('W', path, std::string()); }

bool FakeRegistry::Fails(const std::string &key) const {
  for (const auto &bad : failingKeys) {
    const std::string lowered = Lower(bad);
    const std::string k = Lower(key);
    // Blocks the key itself and everything below it: failing "a\b" blocks "A\B\C" but not "a\bc".
    if (k == lowered ||
        (k.size() > lowered.size() && k.compare(0, lowered.size() + 1, lowered + "\\") == 0))
      return true;
  }
  return false;
}

bool FakeRegistry::CreateKey(RegistryRoot root, const std::string &key,
                             std::vector<std::string> *created) {
  if (key.empty() || Fails(key)) return false;
  // Each backslash and the end of the key mark one level, so "A\B" creates "A" and then "A\B".
  // created gets only the missing levels, top-down. An existing level keeps its first spelling.
  for (size_t at = 0; at <= key.size(); ++at) {
    if (at != key.size() && key[at] != '\\') continue;
    const std::string level = key.substr(0, at);
    const std::string folded = Fold(root, level);
    if (keys_.count(folded)) continue;
    keys_[folded];
    names_[folded] = level;
    if (created) created->push_back(level);
  }
  return true;
}

bool FakeRegistry::SetStringValue(RegistryRoot root, const std::string &key,
                                  const std::string &valueName, const std::string &data) {
  // When the key cannot be created, nothing is written or logged.
  if (!CreateKey(root, key, nullptr)) return false;
  writes.push_back({root, key, valueName, data});
  SetValue(root, key, valueName, data);
  return true;
}

bool FakeRegistry::SetNumberValue(RegistryRoot root, const std::string &key,
                                  const std::string &valueName, uint32_t data) {
  // 42 is stored and logged as the text "dword:42".
  return SetStringValue(root, key, valueName, "dword:" + std::to_string(data));
}

std::map<std::string, std::map<std::string, std::string>> FakeRegistry::Dump() const {
  // The root number taken from the folded key indexes this table.
  static const char *const kRoots[] = {"HKLM", "HKCR", "HKCU"};
  std::map<std::string, std::map<std::string, std::string>> out;
  for (const auto &entry : keys_) {
    const size_t colon = entry.first.find(':');
    const int root = std::stoi(entry.first.substr(0, colon));
    const auto name = names_.find(entry.first);
    out[std::string(kRoots[root]) + "\\" +
        (name != names_.end() ? name->second : entry.first.substr(colon + 1))] = entry.second;
  }
  return out;
}

bool FakeDirectX::RunSetup(const std::string &dllPath, const std::string &root, uint32_t flags,
                           int32_t &code) {
  // Every attempt is logged, and code stays -1 unless the library loads.
  setupAttempts.push_back(dllPath);
  code = -1;
  if (!loadsAnyLibrary && std::find(loadable.begin(), loadable.end(), dllPath) == loadable.end())
    return false;
  setupCalls.push_back({dllPath, root, flags});
  code = setupCode;
  return true;
}

// Values are kept as text ("dword:N" for numbers): the stored form is that
// text under the type of a text, which puts back exactly what was there.
bool FakeRegistry::ReadStoredValue(RegistryRoot root, const std::string &key,
                                   const std::string &valueName, StoredValue &value) {
  auto k = keys_.find(Fold(root, key));
  if (k == keys_.end()) return false;
  auto v = k->second.find(Lower(valueName));
  if (v == k->second.end()) return false;
  value.type = 1;
  value.bytes = v->second;
  return true;
}

bool FakeRegistry::WriteStoredValue(RegistryRoot root, const std::string &key,
                                    const std::string &valueName, const StoredValue &value) {
  // Writes straight into the value map: no parent levels, no spelling and no entry in writes.
  if (Fails(key)) return false;
  SetValue(root, key, valueName, value.bytes);
  return true;
}

bool FakeRegistry::DeleteValue(RegistryRoot root, const std::string &key,
                               const std::string &valueName) {
  // Succeeds even when the key or the value does not exist.
  if (Fails(key)) return false;
  auto k = keys_.find(Fold(root, key));
  if (k != keys_.end()) k->second.erase(Lower(valueName));
  return true;
}

bool FakeSystemInfo::PrivateStateFolder(std::string &path) {
  if (!privateStateFolder.empty()) {
    path = privateStateFolder;
    return true;
  }
  // Beside the fake temporary folder when that is a real one.
  if (!hasTempPath || tempPath.empty()) return false;
  // The name is appended directly, so tempPath must end with a separator, as the default
  // "C:\Temp\" does.
  const std::string folder = tempPath + "private-state";
  // This makes a real directory on disk. A tempPath that cannot hold it fails here.
  if (!FileOps::DirectoryExists(folder) && !FileOps::MakeDirectory(folder)) return false;
  path = folder;
  return true;
}
