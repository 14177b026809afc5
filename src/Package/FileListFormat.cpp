#include "Package/FileListFormat.h"

#include "QStream/QStream.h"
#include "Package/PackageRecords.h"
#include "QStream/SerializeBin.h"

PackageFileList::PackageFileList(const std::vector<FileListEntry>& entries) {
  entries_.reserve(entries.size());
  for (const FileListEntry& entry : entries) {
    entries_.push_back({static_cast<uint32_t>(owned_.size()),
                        static_cast<uint32_t>(entry.name.size()), entry.storedSize,
                        entry.volume.Number()});
    owned_ += entry.name;
  }
  base_ = owned_.data();
}

bool PackageFileList::Read(const void* data, size_t size) {
  entries_.clear();
  owned_.clear();
  base_ = static_cast<const char*>(data);
  const auto* const start = static_cast<const unsigned char*>(data);
  const unsigned char* at = start;
  const unsigned char* const end = at + size;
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
  // Offsets are 32-bit: a list of 4 GiB is no list a package carries.
  if (size > UINT32_MAX) return false;
  entries_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // A name ends at a zero byte (0xFF too, as the serializer has always read it).
    const unsigned char* stop = at;
    while (stop != end && *stop != 0x00 && *stop != 0xFF) ++stop;
    if (stop == end) return false;
    Entry entry{static_cast<uint32_t>(at - start), static_cast<uint32_t>(stop - at), 0, 0};
    at = stop + 1;
    if (!readInt32(entry.storedSize) || at == end) return false;
    entry.volume = static_cast<int8_t>(*at++);
    entries_.push_back(entry);
  }
  return true;
}

namespace FileListFormat {

bool Read(const void* data, size_t size, std::vector<FileListEntry>& entries) {
  entries.clear();
  PackageFileList list;
  const bool whole = list.Read(data, size);
  entries.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i)
    entries.push_back({std::string(list.Name(i)), list.StoredSize(i), list.VolumeOf(i)});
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
