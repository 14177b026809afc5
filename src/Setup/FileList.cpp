// The install file list and the expansion of directory lines into file items.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/FileListFormat.h"
#include "Package/PackageLayout.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"

void CSetupObject::LoadFileList() {
  if (fileListLoaded) return;
  // Read from the package's file and let go once decoded: a product of
  // tens of thousands of files has a list of megabytes, which the mapped
  // module would otherwise hold in memory for the whole run.
  std::string bytes;
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (package_.ReadResourceFromFile(PackageLayout::kFileListResource, bytes)) {
    data = reinterpret_cast<const unsigned char*>(bytes.data());
    size = static_cast<uint32_t>(bytes.size());
  } else if (!package_.LoadResourceData(PackageLayout::kFileListResource, data, size)) {
    return;  // tried again next time
  }
  // A damaged list still gives the entries before the damage.
  auto list = std::make_shared<PackageFileList>();
  list->Read(data, size);
  UseFileList(std::move(list));
}

void CSetupObject::UseFileList(const std::vector<FileListEntry>& list) {
  UseFileList(std::make_shared<PackageFileList>(list));
}

void CSetupObject::UseFileList(FileListPointer list) {
  fileListHasVolumes = false;
  for (size_t i = 0; i < list->size(); ++i) fileListHasVolumes |= list->VolumeOf(i).IsNumbered();
  fileList = std::move(list);
  fileListLoaded = true;
}

// The queue's lines keep what their files still need.
void CSetupObject::ReleaseFileList() { fileList.reset(); }

void CSetupObject::ReleaseLoadLists() {
  ReleaseFileList();
  if (cdList.empty()) std::vector<CrcListEntry>().swap(crcList);
}

Volume CSetupObject::FileListVolume(const std::string& name) {
  // Loaded on first use: an F line must find its volume even when no
  // directory line has needed the list before it.
  LoadFileList();
  if (!fileListLoaded || !fileList) return Volume::Loose();
  const size_t at =
      fileList->FindName([&](const std::string& listed) { return EqualsNoCase(listed, name); });
  return at < fileList->size() ? fileList->VolumeOf(at) : Volume::Loose();
}

bool CSetupObject::AnyFileListVolume() const { return fileListLoaded && fileListHasVolumes; }

namespace {
// Deeper than any product's folders; a walk that goes on is in a loop.
constexpr int kMaxDirectoryDepth = 32;

// A file-list name under the directory line's source: a plain prefix, as
// the list has always been read ("Lev" takes "Levels\\a.pak").
bool InDirectory(std::string_view name, const std::string& directory) {
  return StartsWithNoCase(name, directory);
}
}  // namespace

void CSetupObject::EnumerateDirectory(const StringList& logNames, const std::string& baseDir,
                                      const std::string& sourceDirectory,
                                      const std::string& destinationDir, const CCdRom* cd,
                                      size_t& position, int depth) {
  auto insert = [&](std::unique_ptr<CSetupFileItem> item) {
    fileQueue.insert(position, std::move(item));
    ++position;
  };
  auto fromFileList = [&] {
    LoadFileList();
    if (!fileList) return false;
    // The files are queued as places in the list: see FileQueue.
    size_t line = SIZE_MAX;
    const PackageFileList& list = *fileList;
    list.ForEachName([&](size_t i, const std::string& name) {
      if (!InDirectory(name, sourceDirectory)) return;
      if (line == SIZE_MAX)
        line = fileQueue.AddLine({fileList, sourceDirectory.size(), destinationDir, logNames, cd});
      fileQueue.InsertListed(position++, line, static_cast<uint32_t>(i));
    });
    return line != SIZE_MAX;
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
