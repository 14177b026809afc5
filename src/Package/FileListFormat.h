#pragma once
// The install file list, the data resource "SETUP_FILE_LIST": every file the
// package carries, with its stored size and its volume.
//
//   int32  n, the number of entries
//   n times:
//     bytes  name, relative with "\" separators, ended by a zero byte
//     int32  stored size in bytes (as packed: a ".gz" entry's compressed size)
//     int8   volume (-1 loose, 0 data resource, 1..n embedded, above: file)
//
// Integers are little endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Containers/FrontCodedStrings.h"
#include "Package/PackageLayout.h"

struct FileListEntry {
  std::string name;
  uint32_t storedSize = 0;
  Volume volume;
};

// The list as the installer holds it: the names front-coded (a file's path
// shares most of its bytes with the one before), 8 bytes an entry beside
// them. A product of tens of thousands of files keeps about 20 bytes a file,
// and nothing of the bytes it was read from.
class PackageFileList {
 public:
  PackageFileList() = default;
  PackageFileList(const PackageFileList&) = delete;
  PackageFileList& operator=(const PackageFileList&) = delete;
  // A copy of entries (a list not read from a package).
  explicit PackageFileList(const std::vector<FileListEntry>& entries);
  // Decodes the list's bytes. False when the bytes end inside an entry or
  // the count cannot fit them; the entries before the damage are kept.
  bool Read(const void* data, size_t size);

  size_t size() const { return entries_.size(); }
  std::string Name(size_t i) const { return names_.At(i); }
  // Every name in order, each decoded once: visit(i, name).
  template <class F>
  void ForEachName(F&& visit) const {
    size_t i = 0;
    names_.ForEach([&](const std::string& name) { visit(i++, name); });
  }
  // The first entry whose name matches(name), or size().
  template <class F>
  size_t FindName(F&& matches) const {
    size_t i = 0;
    names_.ForEachWhile([&](const std::string& name) {
      if (matches(name)) return false;
      ++i;
      return true;
    });
    return i;
  }
  uint32_t StoredSize(size_t i) const { return entries_[i].storedSize; }
  Volume VolumeOf(size_t i) const { return Volume(entries_[i].volume); }

 private:
  struct Entry {
    uint32_t storedSize;
    int32_t volume;
  };
  void Add(std::string_view name, uint32_t storedSize, int volume);

  FrontCodedStrings names_;
  std::vector<Entry> entries_;
};

namespace FileListFormat {

// Smallest encoded entry: an empty name's zero byte, the size and the volume.
constexpr uint32_t kMinEntrySize = 1 + 4 + 1;

// Decodes the list; false when the bytes end inside an entry or the count
// cannot fit them. What could be read is kept either way (the installer uses
// it; the tools report the damage).
bool Read(const void* data, size_t size, std::vector<FileListEntry>& entries);

std::string Write(const std::vector<FileListEntry>& entries);

}  // namespace FileListFormat
