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
#include <vector>

#include "Package/PackageLayout.h"

struct FileListEntry {
  std::string name;
  uint32_t storedSize = 0;
  Volume volume;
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
