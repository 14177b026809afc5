#pragma once
// The small item classes that CSetupObject owns: files and directories to
// copy, shortcuts, pictures, discs, checksums, installation logs, registry
// values and the entries of the install file list.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Package/CrcList.h"
#include "Package/FileListFormat.h"
#include "Package/PackageLayout.h"
#include "Package/PackageTrailer.h"
#include "Platform/SystemServices.h"

using StringList = std::vector<std::string>;

// The script's DirectX choice: ask on a wizard page, install without
// asking, or leave DirectX alone.
enum class DirectXMode : int32_t { Dialog = 0, Silent = 1, No = 2 };

// One disc of a multi-disc product.
struct CCdRom {
  std::string label;       // volume label the disc must carry (case ignored)
  std::string checkFile;   // file relative to the drive root that identifies the disc
  std::string packageDir;  // package directory on the disc, empty or ending in "\"
};

// One file or disc directory to copy, or one shortcut (name in source, target
// in destination).
class CSetupFileItem {
 public:
  CSetupFileItem() = default;
  // logNames: the installation logs that record the item's undo entries (none
  // for X lines).
  explicit CSetupFileItem(const StringList& logNames) : logNames(logNames) {}
  virtual ~CSetupFileItem() = default;

  std::string source;
  std::string destination;
  std::optional<uint32_t> expectedCrc;  // none: copied unchecked
  StringList logNames;
  const CCdRom* cd = nullptr;
  bool isDirectory = false;
  Volume volume;  // loose: not in the install file list
  uint32_t storedSize = 0;
};

class CPictureItem {
 public:
  virtual ~CPictureItem() = default;
  std::string path;
  BitmapHandle bitmap = nullptr;
  double weight = 0;
  int64_t threshold = 0;  // bytes copied before it shows: products pass 4 GiB
};

// One installation log: the undo entries recorded for the product's
// uninstaller and for the roll-back.
class CSetupLogFileItem {
 public:
  virtual ~CSetupLogFileItem() = default;
  StringList parentLogs;  // logStack at the U line, ending with this log's name
  std::string fileName;   // relative to installDir
  StringList entries;     // "F:path", "D:path", "K:key", "C:key", "G:guid:dll"
  bool uninstallerInDestination = false;
  std::string uninstaller;
  std::string title;
  std::string displayName;

  // Appends the entry unless the log holds it already (case-sensitive). An
  // index of the entries' hashes keeps this fast for logs of thousands of
  // files without a second copy of every path; it is rebuilt when entries
  // was changed directly.
  bool AddEntryOnce(std::string entry) {
    if (indexed_ != entries.size()) {
      index_.clear();
      for (size_t at = 0; at < entries.size(); ++at) index_.emplace(Hash(entries[at]), at);
      indexed_ = entries.size();
    }
    const size_t hash = Hash(entry);
    const auto same = index_.equal_range(hash);
    for (auto it = same.first; it != same.second; ++it)
      if (entries[it->second] == entry) return false;
    index_.emplace(hash, entries.size());
    entries.push_back(std::move(entry));
    indexed_ = entries.size();
    return true;
  }

 private:
  static size_t Hash(const std::string& entry) { return std::hash<std::string>{}(entry); }
  // Hash of an entry to its place in entries.
  std::unordered_multimap<size_t, size_t> index_;
  size_t indexed_ = 0;
};

constexpr uint32_t kRegTypeString = 1;  // REG_SZ

struct RegistryEntry {
  RegistryRoot root = RegistryRoot::LocalMachine;
  std::string key;
  std::string valueName;
  uint32_t type = kRegTypeString;
  std::string data;
};

struct VolumeTable {
  std::vector<VolumeExtent> extents;  // index 0 is volume 1
  bool read = false;
  VolumeExtent current;
};

template <class T>
using OwnedList = std::deque<std::unique_ptr<T>>;

// What the setup script, the install file list and the CRC list say about
// the product: filled by the script interpreter, read by every step, page
// and tool; no behaviour of its own. The installation folder starts as the
// script's and the player may change it.
struct SetupModel {
  static constexpr size_t kMaxFinishingActions = 10;

  std::string installDir = "C:\\Program Files\\Larkspire";
  StringList scriptLines;
  OwnedList<CSetupFileItem> fileQueue;
  OwnedList<CSetupFileItem> menuShortcuts;
  OwnedList<CSetupFileItem> desktopShortcuts;
  OwnedList<CPictureItem> pictures;
  int64_t totalSize = 0;
  std::string productFolder = "Larkspire";
  std::string groupName = "Larkspire";
  std::string registryKey = "Software\\Larkspire";
  StringList integrationLogs;
  StringList finishingActions;  // at most kMaxFinishingActions
  OwnedList<CCdRom> cdList;
  std::vector<CrcListEntry> crcList;
  // The list came from the package itself, whose packer names every file.
  bool crcListComplete = false;
  DirectXMode directxMode = DirectXMode::Dialog;
  std::string gameExplorerGdf;
  StringList gePlayTasks;
  StringList geSupportTasks;
  StringList fileTypes;
  std::vector<RegistryEntry> registryEntries;
  bool installOpenAL = true;
  std::vector<FileListEntry> fileList;
  OwnedList<CSetupLogFileItem> logItems;
  // What the list of installed programs shows beyond the name (Q lines
  // "publisher", "version", "url", "displayicon"); none set: nothing more
  // is written.
  std::string publisher;
  std::string productVersion;
  std::string infoUrl;
  std::string displayIcon;
  // Opt-in wizard parts (Q lines "license", "language", "desktop"): none
  // set, the wizard has its four pages as ever.
  std::string licenseFile;  // a support file; "%L" is the language suffix
  bool askLanguage = false;
  bool askDesktop = false;
};
