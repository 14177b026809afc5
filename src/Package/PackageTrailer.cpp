#include "Package/PackageTrailer.h"

#include <cstring>

#include "QStream/QStream.h"
#include "QStream/SerializeBin.h"

namespace PackageTrailer {

namespace {

Contents Damaged(int64_t offset, const std::string& why) {
  Contents contents;
  contents.status = Status::Damaged;
  contents.recordOffset = offset;
  contents.problem = "package trailer at offset " + std::to_string(offset) + ": " + why;
  return contents;
}

}  // namespace

Contents Read(QIStream& in, int64_t fileSize) {
  Contents none;
  if (fileSize < kFieldSize) return none;
  in.SeekG(static_cast<uint32_t>(fileSize - kFieldSize));
  int32_t length = 0;
  if (in.Read(&length, kFieldSize) != static_cast<int32_t>(kFieldSize)) return none;
  const int64_t offset = fileSize - kFieldSize - static_cast<int64_t>(length);
  if (length < kEmptyRecordLength || offset < 0) return none;
  in.SeekG(static_cast<uint32_t>(offset));
  char magic[kMagicSize];
  if (in.Read(magic, kMagicSize) != static_cast<int32_t>(kMagicSize) ||
      std::memcmp(magic, kMagic, kMagicSize) != 0)
    return none;

  in.SeekG(static_cast<uint32_t>(offset + kMagicSize));
  SerializeBinStream reader(in);
  std::vector<int32_t> sizes;
  reader.TransferIntArray(sizes);
  if (reader.Fail() || static_cast<int64_t>(sizes.size()) * kFieldSize + kEmptyRecordLength != length)
    return Damaged(offset, "the volume count does not fit the record length " + std::to_string(length));

  Contents contents;
  contents.status = Status::Found;
  contents.recordOffset = offset;
  contents.volumes.resize(sizes.size());
  int64_t start = offset;
  for (size_t i = sizes.size(); i-- > 0;) {
    start -= sizes[i];
    if (sizes[i] < 0 || start < 0)
      return Damaged(offset, "the size of volume " + std::to_string(i + 1) +
                                 " runs below the start of the file");
    contents.volumes[i] = {static_cast<int32_t>(start), sizes[i]};
  }
  return contents;
}

std::string Write(const std::vector<int32_t>& sizes) {
  QOStrStream out;
  out.Write(kMagic, kMagicSize);
  SerializeBinStream writer(out);
  std::vector<int32_t> copy = sizes;
  writer.TransferIntArray(copy);
  int32_t length = kEmptyRecordLength + static_cast<int32_t>(kFieldSize * sizes.size());
  writer.TransferInt(length);
  return std::string(out.Data(), out.Length());
}

}  // namespace PackageTrailer
