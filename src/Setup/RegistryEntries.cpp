// The registry entries of an installation: one uninstall entry per
// installation log, the product key, file-type associations and the
// script's own values. Every key is logged for the uninstaller; keys this
// run created on the way are logged too, so that nothing empty stays behind.
#include <algorithm>
#include <set>

#include "Package/InstallLogFormat.h"
#include "Setup/CrashPoints.h"
#include "Setup/InstallRecord.h"
#include "Setup/SystemIntegration.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace {
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The list of installed programs counts sizes in KiB, as a 32-bit number.
uint32_t SizeInKiB(int64_t bytes) {
  if (bytes <= 0) return 0;
  const uint64_t kib = (static_cast<uint64_t>(bytes) + 1023) / 1024;
  return kib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(kib);
}
}  // namespace

bool SystemIntegration::CreateLoggedKey(RegistryRoot root, const std::string& key,
                                        StringList& entries) {
  // The levels that are missing are journaled before they are made, so
  // that a roll-back, or the next start after a kill, removes them again.
  for (size_t at = 0; at <= key.size(); ++at) {
    if (at != key.size() && key[at] != '\\') continue;
    const std::string level = key.substr(0, at);
    if (level.empty() || level.back() == '\\') continue;
    if (!services_.registry->KeyExists(root, level)) record_.Journal().CreatedKey(root, level);
  }
  std::vector<std::string> created;
  const bool opened = services_.registry->CreateKey(root, key, &created);
  for (const std::string& level : created)
    if (!EqualsNoCase(level, key)) entries.push_back(level);
  entries.push_back(key);
  return opened;
}

void SystemIntegration::JournalValue(RegistryRoot root, const std::string& key,
                                     const std::string& valueName) {
  IRegistry::StoredValue old;
  const bool had = services_.registry->ReadStoredValue(root, key, valueName, old);
  record_.Journal().SettingValue(root, key, valueName, had ? &old : nullptr);
}

bool SystemIntegration::SetJournaledString(RegistryRoot root, const std::string& key,
                                           const std::string& valueName, const std::string& data) {
  JournalValue(root, key, valueName);
  const bool set = services_.registry->SetStringValue(root, key, valueName, data);
  CrashPoint("registry");
  return set;
}

bool SystemIntegration::SetJournaledNumber(RegistryRoot root, const std::string& key,
                                           const std::string& valueName, uint32_t data) {
  JournalValue(root, key, valueName);
  const bool set = services_.registry->SetNumberValue(root, key, valueName, data);
  CrashPoint("registry");
  return set;
}

void SystemIntegration::WriteUninstallEntry(const CSetupLogFileItem& item) {
  const RegistryRoot hklm = RegistryRoot::LocalMachine;
  const std::string key = kUninstallKey + WithAppName(item.title);
  StringList entries;
  if (CreateLoggedKey(hklm, key, entries)) {
    const std::string command = item.uninstallerInDestination
                                    ? WindowsPath::Join(model_.installDir, item.uninstaller)
                                    : item.uninstaller;
    SetJournaledString(hklm, key, "UninstallString", "\"" + command + "\"");  // blanks in the path
    SetJournaledString(hklm, key, "DisplayName", WithAppName(item.displayName));
    // What players see in the list besides the name, when the script tells it.
    if (!model_.publisher.empty() || !model_.productVersion.empty() || !model_.infoUrl.empty() ||
        !model_.displayIcon.empty()) {
      if (!model_.displayIcon.empty())
        SetJournaledString(hklm, key, "DisplayIcon",
                           WindowsPath::Join(model_.installDir, model_.displayIcon));
      if (!model_.productVersion.empty())
        SetJournaledString(hklm, key, "DisplayVersion", model_.productVersion);
      if (!model_.publisher.empty())
        SetJournaledString(hklm, key, "Publisher", WithAppName(model_.publisher));
      SetJournaledString(hklm, key, "InstallLocation", SetWithoutTrailingSlash(model_.installDir));
      SetJournaledNumber(hklm, key, "EstimatedSize", SizeInKiB(model_.totalSize));
      SetJournaledNumber(hklm, key, "NoModify", 1);
      SetJournaledNumber(hklm, key, "NoRepair", 1);
      if (!model_.infoUrl.empty()) SetJournaledString(hklm, key, "URLInfoAbout", model_.infoUrl);
    }
    for (const auto& log : item.parentLogs)
      for (const auto& entry : entries)
        record_.AddLogEntry(log, InstallLogFormat::kMachineKey, entry);
  }
}

namespace {
// key is keyOrAbove or lies below it (compared without regard to case).
bool IsInsideKey(const std::string& key, const std::string& keyOrAbove) {
  if (keyOrAbove.empty() || !StartsWithNoCase(key, keyOrAbove)) return false;
  return key.size() == keyOrAbove.size() || key[keyOrAbove.size()] == '\\';
}
}  // namespace

bool SystemIntegration::WriteRegistryEntries() {
  // Nothing is written that the journal could not take back.
  if (!record_.BeginJournal()) return false;
  const RegistryRoot hklm = RegistryRoot::LocalMachine;
  const RegistryRoot hkcr = RegistryRoot::ClassesRoot;

  for (const auto& item : model_.logItems) WriteUninstallEntry(*item);

  StringList entries;
  if (CreateLoggedKey(hklm, model_.registryKey, entries)) {
    SetJournaledString(hklm, model_.registryKey, "MAIN",
                       SetWithoutTrailingSlash(model_.installDir));
    for (const auto& log : model_.integrationLogs)
      for (const auto& entry : entries)
        record_.AddLogEntry(log, InstallLogFormat::kMachineKey, entry);
  }

  for (const std::string& text : model_.fileTypes) {
    std::string key, rest, className, rest2, program, icon;
    if (!SplitPair(text, key, rest)) continue;
    // Fewer than four fields name no program to open the files with.
    if (!SplitPair(rest, className, rest2) || !SplitPair(rest2, program, icon) || key.empty() ||
        className.empty())
      continue;
    const std::string target = WindowsPath::Join(model_.installDir, program);
    const std::string command = className + "\\shell\\open\\command";
    const std::string iconKey = className + "\\DefaultIcon";
    StringList typeEntries;
    if (CreateLoggedKey(hkcr, key, typeEntries)) SetJournaledString(hkcr, key, "", className);
    if (CreateLoggedKey(hkcr, command, typeEntries))
      SetJournaledString(hkcr, command, "", "\"" + target + "\" \"%1\"");
    if (CreateLoggedKey(hkcr, iconKey, typeEntries))
      SetJournaledString(hkcr, iconKey, "", target + "," + icon);
    for (const auto& log : model_.integrationLogs)
      for (const auto& entry : typeEntries)
        record_.AddLogEntry(log, InstallLogFormat::kClassesKey, entry);
  }

  // Keys this step made for the script's values: a second value in one of
  // them goes with the key, like the first.
  std::set<std::string> madeHere;
  IRegistry& registry = *services_.registry;
  for (const RegistryEntry& entry : model_.registryEntries) {
    const std::string data =
        entry.type == kRegTypeString ? ExpandInstallPath(entry.data) : entry.data;
    // A key outside the product's own that was there before the run (an
    // autostart list, another program's settings) is not the product's to
    // remove: the uninstaller is told of the value alone, and only of one
    // this run added.
    const bool othersKey = !IsInsideKey(entry.key, model_.registryKey) &&
                           !madeHere.count(UpperAscii(entry.key)) &&
                           registry.KeyExists(hklm, entry.key);
    IRegistry::StoredValue old;
    const bool valueWasThere =
        othersKey && registry.ReadStoredValue(hklm, entry.key, entry.valueName, old);
    StringList valueEntries;
    if (CreateLoggedKey(hklm, entry.key, valueEntries))
      SetJournaledString(hklm, entry.key, entry.valueName, data);
    if (othersKey) {
      valueEntries.clear();
      if (!valueWasThere)
        valueEntries.push_back(std::string(1, InstallLogFormat::kMachineValue) + entry.key +
                               "\\\\" + entry.valueName);
    } else {
      for (std::string& logged : valueEntries) {
        madeHere.insert(UpperAscii(logged));
        logged = std::string(1, InstallLogFormat::kMachineKey) + logged;
      }
    }
    for (const auto& log : model_.integrationLogs)
      for (const auto& logged : valueEntries) record_.AddLogEntry(log, logged[0], logged.substr(1));
  }
  return true;
}
