// The install file list and the expansion of directory lines into file items.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "Os/FileOps.h"
#include "Package/FileListFormat.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"

void CSetupObject::LoadFileList() {
  if (fileListLoaded) return;
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (!LoadResourceData("SETUP_FILE_LIST", data, size)) return;  // tried again next time
  // A damaged list still gives the entries before the damage.
  FileListFormat::Read(data, size, fileList);
  fileListLoaded = true;
}

int CSetupObject::FileListVolume(const std::string& name) {
  // Loaded on first use: an F line must find its volume even when no
  // directory line has needed the list before it.
  LoadFileList();
  if (!fileListLoaded) return -1;
  for (const auto& entry : fileList)
    if (EqualsNoCase(entry.name, name)) return entry.volume;
  return -1;
}

bool CSetupObject::AnyFileListVolume() const {
  if (!fileListLoaded) return false;
  for (const auto& entry : fileList)
    if (entry.volume >= 1) return true;
  return false;
}

void CSetupObject::EnumerateDirectory(const StringList& logNames, const std::string& baseDir,
                                      const std::string& sourceDirectory,
                                      const std::string& destinationDir, const CCdRom* cd,
                                      size_t& position) {
  auto insert = [&](std::unique_ptr<CSetupFileItem> item) {
    fileQueue.insert(fileQueue.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    ++position;
  };
  std::vector<FileOps::DirEntry> entries;
  if (!FileOps::ListDirectory(baseDir + sourceDirectory, entries)) {
    // Not on disk: the package's file list names the directory's files.
    LoadFileList();
    for (const auto& entry : fileList) {
      if (!StartsWithNoCase(entry.name, sourceDirectory)) continue;
      auto item = std::make_unique<CSetupFileItem>(logNames);
      item->source = entry.name;
      item->destination = StripGzExtension(destinationDir + entry.name.substr(sourceDirectory.size()));
      item->cd = cd;
      item->volume = entry.volume;
      item->storedSize = entry.storedSize;
      insert(std::move(item));
    }
    return;
  }
  for (const auto& entry : entries) {
    if (entry.isDirectory) {
      if (!entry.name.empty() && entry.name[0] == '.') continue;
      EnumerateDirectory(logNames, baseDir, sourceDirectory + "\\" + entry.name,
                         destinationDir + "\\" + entry.name, cd, position);
      continue;
    }
    auto item = std::make_unique<CSetupFileItem>(logNames);
    item->source = sourceDirectory + "\\" + entry.name;
    item->destination = destinationDir + "\\" + StripGzExtension(entry.name);
    item->cd = cd;
    insert(std::move(item));
  }
}

void CSetupObject::AttachCrcs(size_t first, size_t end) {
  end = std::min(end, fileQueue.size());
  // The first file item of the range for each unpacked name (".gz" removed,
  // case folded): the item a CRC entry of that name goes to. One hash lookup
  // per entry instead of a pass over the queue.
  std::unordered_map<std::string, CSetupFileItem*> firstItem;
  for (size_t i = first; i < end; ++i) {
    CSetupFileItem& item = *fileQueue[i];
    if (!item.isDirectory) firstItem.emplace(LowerAscii(StripGzExtension(item.source)), &item);
  }
  for (const auto& crc : crcList) {
    const auto found = firstItem.find(LowerAscii(crc->fileName));
    if (found == firstItem.end()) continue;
    found->second->expectedCrc = crc->crc;
    found->second->hasCrc = true;
  }
}
