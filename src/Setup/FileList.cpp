// The install file list and the expansion of directory lines into file items.
#include <algorithm>
#include <vector>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/FileListFormat.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"

void CSetupObject::LoadFileList() {
  if (fileListLoaded) return;
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (!package_.LoadResourceData("SETUP_FILE_LIST", data, size)) return;  // tried again next time
  // A damaged list still gives the entries before the damage.
  std::vector<FileListEntry> list;
  FileListFormat::Read(data, size, list);
  UseFileList(std::move(list));
}

void CSetupObject::UseFileList(std::vector<FileListEntry> list) {
  fileList = std::move(list);
  fileListLoaded = true;
  fileListHasVolumes = std::any_of(fileList.begin(), fileList.end(),
                                   [](const FileListEntry& e) { return e.volume.IsNumbered(); });
}

void CSetupObject::ReleaseFileList() { std::vector<FileListEntry>().swap(fileList); }

void CSetupObject::ReleaseLoadLists() {
  ReleaseFileList();
  if (cdList.empty()) std::vector<CrcListEntry>().swap(crcList);
}

Volume CSetupObject::FileListVolume(const std::string& name) {
  // Loaded on first use: an F line must find its volume even when no
  // directory line has needed the list before it.
  LoadFileList();
  if (!fileListLoaded) return Volume::Loose();
  for (const auto& entry : fileList)
    if (EqualsNoCase(entry.name, name)) return entry.volume;
  return Volume::Loose();
}

bool CSetupObject::AnyFileListVolume() const { return fileListLoaded && fileListHasVolumes; }

namespace {
// Deeper than any product's folders; a walk that goes on is in a loop.
constexpr int kMaxDirectoryDepth = 32;

// A file-list name under the directory line's source: a plain prefix, as
// the list has always been read ("Lev" takes "Levels\\a.pak").
bool InDirectory(const std::string& name, const std::string& directory) {
  return StartsWithNoCase(name, directory);
}
}  // namespace

void CSetupObject::EnumerateDirectory(const StringList& logNames, const std::string& baseDir,
                                      const std::string& sourceDirectory,
                                      const std::string& destinationDir, const CCdRom* cd,
                                      size_t& position, int depth) {
  auto insert = [&](std::unique_ptr<CSetupFileItem> item) {
    fileQueue.insert(fileQueue.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    ++position;
  };
  auto fromFileList = [&] {
    LoadFileList();
    bool carried = false;
    for (const auto& entry : fileList) {
      if (!InDirectory(entry.name, sourceDirectory)) continue;
      carried = true;
      auto item = std::make_unique<CSetupFileItem>(logNames);
      item->source = entry.name;
      item->destination =
          StripGzExtension(destinationDir + entry.name.substr(sourceDirectory.size()));
      item->cd = cd;
      item->volume = entry.volume;
      item->storedSize = entry.storedSize;
      insert(std::move(item));
    }
    return carried;
  };
  // What the package carries comes from the package: a folder of the same
  // name beside it (in a downloads folder, say) is not its contents. A disc
  // is read from the disc, and its package's list only names what is not.
  if (!cd && depth == 0 && fromFileList()) return;
  if (depth > kMaxDirectoryDepth) {
    GAppFrame()->WarningF("Directory %s is nested too deeply; not copied", sourceDirectory.c_str());
    return;
  }
  std::vector<FileOps::DirEntry> entries;
  if (!FileOps::ListDirectory(baseDir + sourceDirectory, entries)) {
    if (cd && depth == 0) fromFileList();
    return;
  }
  for (const auto& entry : entries) {
    // A link leads somewhere else (a loop, or the system's own folders).
    if (entry.isLink) {
      GAppFrame()->WarningF("%s\\%s is a link; not followed", sourceDirectory.c_str(),
                            entry.name.c_str());
      continue;
    }
    if (entry.isDirectory) {
      if (!entry.name.empty() && entry.name[0] == '.') continue;
      EnumerateDirectory(logNames, baseDir, sourceDirectory + "\\" + entry.name,
                         destinationDir + "\\" + entry.name, cd, position, depth + 1);
      continue;
    }
    auto item = std::make_unique<CSetupFileItem>(logNames);
    item->source = sourceDirectory + "\\" + entry.name;
    item->destination = destinationDir + "\\" + StripGzExtension(entry.name);
    item->cd = cd;
    insert(std::move(item));
  }
}
