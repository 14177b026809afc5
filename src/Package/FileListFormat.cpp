#include "Package/FileListFormat.h"

#include "QStream/QStream.h"
#include "Package/PackageRecords.h"
#include "QStream/SerializeBin.h"

namespace FileListFormat {

bool Read(const void* data, size_t size, std::vector<FileListEntry>& entries) {
  entries.clear();
  QIStrStream in(static_cast<const unsigned char*>(data), static_cast<uint32_t>(size));
  SerializeBinStream reader(in);
  std::vector<FileListRecord> records;
  reader.TransferArray(records);
  entries.reserve(records.size());
  for (auto& record : records)
    entries.push_back(
        {record.name.Str(), static_cast<uint32_t>(record.size), Volume(record.volume)});
  // The serializer reads what it can; a list whose bytes run out inside an
  // entry leaves the stream failed.
  return !reader.Fail() && !in.Fail();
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
