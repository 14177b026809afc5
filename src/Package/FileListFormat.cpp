/*
 * Decodes the install file list into a compact PackageFileList and encodes a vector of entries
 * back through the binary serializer. FileListFormat::Read decodes into a PackageFileList and then
 * copies its entries out, so both readers share one decoder. Add keeps names_ and entries_ in
 * step, one entry for each name.
 */
#include "Package/FileListFormat.h"

#include "QStream/QStream.h"
#include "Package/PackageRecords.h"
#include "QStream/SerializeBin.h"

PackageFileList::PackageFileList(const std::vector<FileListEntry>& entries) {
  entries_.reserve(entries.size());
  for (const FileListEntry& entry : entries)
    Add(entry.name, entry.storedSize, entry.volume.Number());
}

void PackageFileList::Add(std::string_view name, uint32_t storedSize, int volume) {
  names_.Add(name);
  entries_.push_back({storedSize, volume});
}

bool PackageFileList::Read(const void* data, size_t size) {
  entries_.clear();
  names_.Clear();
  const auto* at = static_cast<const unsigned char*>(data);
  const unsigned char* const end = at + size;
  // Reads a little-endian 32-bit value and advances at; when fewer than four bytes remain it
  // returns false and leaves at where it was.
  auto readInt32 = [&](uint32_t& value) {
    if (end - at < 4) return false;
    value = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
            static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
    at += 4;
    return true;
  };
  uint32_t count = 0;
  if (!readInt32(count)) return false;
  // A count the bytes cannot back allocates nothing.
  if (count > INT32_MAX || static_cast<uint64_t>(count) * FileListFormat::kMinEntrySize >
                               static_cast<uint64_t>(end - at))
    return false;
  // The check above bounds count by the bytes left: 60 bytes after the count allow at most 10
  // entries of kMinEntrySize, so this reserve stays in proportion to the input.
  entries_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // A name ends at a zero byte (0xFF too, as the serializer has always read it).
    const unsigned char* stop = at;
    while (stop != end && *stop != 0x00 && *stop != 0xFF) ++stop;
    if (stop == end) return false;
    const std::string_view name(reinterpret_cast<const char*>(at), static_cast<size_t>(stop - at));
    at = stop + 1;
    uint32_t storedSize = 0;
    if (!readInt32(storedSize) || at == end) return false;
    // The volume byte is read as signed, so 0xFF becomes -1, a loose file.
    Add(name, storedSize, static_cast<int8_t>(*at++));
  }
  return true;
}

namespace FileListFormat {

bool Read(const void* data, size_t size, std::vector<FileListEntry>& entries) {
  entries.clear();
  PackageFileList list;
  // The entries decoded before any damage are copied out even when whole is false.
  const bool whole = list.Read(data, size);
  entries.reserve(list.size());
  list.ForEachName([&](size_t i, const std::string& name) {
    entries.push_back({name, list.StoredSize(i), list.VolumeOf(i)});
  });
  return whole;
}

std::string Write(const std::vector<FileListEntry>& entries) {
  std::vector<FileListRecord> records(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    records[i].name = SharedString(entries[i].name.c_str());
    records[i].size = static_cast<int32_t>(entries[i].storedSize);
    records[i].volume = static_cast<int8_t>(entries[i].volume.Number());
  }
  QOStrStream out;
  SerializeBinStream writer(out);
  writer.TransferArray(records);
  return std::string(out.Data(), out.Length());
}

}  // namespace FileListFormat
