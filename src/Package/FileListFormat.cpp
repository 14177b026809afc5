#include "Package/FileListFormat.h"

#include "QStream/QStream.h"
#include "Package/PackageRecords.h"
#include "QStream/SerializeBin.h"

namespace FileListFormat {

bool Read(const void* data, size_t size, std::vector<FileListEntry>& entries) {
  // Straight from the bytes into the entries, each name allocated once at
  // its size: a list of tens of thousands of files is read while the queue
  // is built, and every transient copy of its names stays in the heap.
  entries.clear();
  const auto* at = static_cast<const unsigned char*>(data);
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
  if (count > INT32_MAX ||
      static_cast<uint64_t>(count) * kMinEntrySize > static_cast<uint64_t>(end - at))
    return false;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // A name ends at a zero byte (0xFF too, as the serializer has always read it).
    const unsigned char* stop = at;
    while (stop != end && *stop != 0x00 && *stop != 0xFF) ++stop;
    if (stop == end) return false;
    FileListEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(at), static_cast<size_t>(stop - at));
    at = stop + 1;
    uint32_t stored = 0;
    if (!readInt32(stored) || at == end) return false;
    entry.storedSize = stored;
    entry.volume = Volume(static_cast<int8_t>(*at++));
    entries.push_back(std::move(entry));
  }
  return true;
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
