#pragma once
// The small item classes that CSetupObject owns: files and directories to
// copy, shortcuts, pictures, discs, checksums, installation logs, registry
// values and the entries of the install file list.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Containers/FrontCodedStrings.h"
#include "Package/CrcList.h"
#include "Package/FileListFormat.h"
#include "Package/PackageLayout.h"
#include "Package/PackageTrailer.h"
#include "Platform/SystemServices.h"
#include "Setup/FileQueue.h"

// The script's DirectX choice: ask on a wizard page, install without
// asking, or leave DirectX alone.
enum class DirectXMode : int32_t { Dialog = 0, Silent = 1, No = 2 };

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
  bool uninstallerInDestination = false;
  std::string uninstaller;
  std::string title;
  std::string displayName;

  // Appends the entry ("F:path", "D:path", "K:key", "C:key", "G:guid:dll")
  // unless the log holds it already (case-sensitive). A log holds an entry
  // for every file of the product: the entries are front-coded (a file's
  // path shares most of its bytes with the one before), and an index of
  // their hashes keeps the check fast without a second copy of any path.
  bool AddEntryOnce(const std::string& entry) {
    const uint32_t hash = Hash(entry);
    const size_t mask = index_.size() - 1;
    for (size_t i = index_.empty() ? 0 : hash & mask; !index_.empty() && index_[i] != 0;
         i = (i + 1) & mask)
      if (static_cast<uint32_t>(index_[i] >> 32) == hash &&
          entries_.At(static_cast<uint32_t>(index_[i]) - 1) == entry)
        return false;
    const size_t at = entries_.Add(entry);
    if (SlotsFor(entries_.Size()) > index_.size()) {
      // Released before the larger one is made.
      index_.clear();
      index_.shrink_to_fit();
      index_.assign(SlotsFor(entries_.Size()), 0);
      size_t i = 0;
      ForEachEntry([&](const std::string& each) { Index(Hash(each), i++); });
    } else {
      Index(hash, at);
    }
    return true;
  }
  size_t EntryCount() const { return entries_.Size(); }
  // Every entry in order, each decoded once.
  void ForEachEntry(const std::function<void(const std::string&)>& visit) const {
    entries_.ForEach(visit);
  }
  StringList Entries() const {
    StringList all;
    all.reserve(entries_.Size());
    ForEachEntry([&](const std::string& entry) { all.push_back(entry); });
    return all;
  }

 private:
  static uint32_t Hash(const std::string& entry) {
    return static_cast<uint32_t>(std::hash<std::string>{}(entry));
  }
  // A table at most three quarters full, of a power-of-two size.
  static size_t SlotsFor(size_t count) {
    size_t slots = 16;
    while (slots * 3 < count * 4) slots *= 2;
    return slots;
  }
  void Index(uint32_t hash, size_t at) {
    const size_t mask = index_.size() - 1;
    size_t i = hash & mask;
    while (index_[i] != 0) i = (i + 1) & mask;
    index_[i] = (static_cast<uint64_t>(hash) << 32) | static_cast<uint32_t>(at + 1);
  }
  FrontCodedStrings entries_;
  // Open addressing, 8 bytes a slot: an entry's hash in the high half, its
  // place in entries_ plus one in the low half; 0 is an empty slot.
  std::vector<uint64_t> index_;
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
  FileQueue fileQueue;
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
  // Shared with the queue's lines, which outlive its release.
  FileListPointer fileList;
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
