/*
 * Finds and builds the volume trailer at a package's end. Read uses StreamBytes to ask the
 * executable-header reader whether a certificate table ends the file. If one does, Read looks for
 * the record in front of that table; otherwise it looks at the file's end. ReadEndingAt reads the
 * final length field, steps back to the magic, reads the sizes and walks them backwards to place
 * each volume. Write builds the same layout in memory.
 */
#include "Package/PackageTrailer.h"

#include <cstring>

#include "PeFile/PeImage.h"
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

// The package stream as the executable reader wants it.
class StreamBytes : public PeByteSource {
 public:
  StreamBytes(QIStream& in, int64_t size) : in_(in), size_(size) {}
  uint64_t Size() const override { return static_cast<uint64_t>(size_); }
  // Refuses any read reaching past the stated size; a short read also reports failure.
  bool ReadAt(uint64_t offset, void* dst, size_t n) override {
    if (offset + n > static_cast<uint64_t>(size_)) return false;
    in_.SeekG(static_cast<uint32_t>(offset));
    return in_.Read(dst, static_cast<int32_t>(n)) == static_cast<int32_t>(n);
  }

 private:
  QIStream& in_;
  int64_t size_;
};

// The trailer of a record whose last field ends at `end`.
Contents ReadEndingAt(QIStream& in, int64_t end) {
  Contents none;
  const int64_t fileSize = end;
  if (fileSize < kFieldSize) return none;
  in.SeekG(static_cast<uint32_t>(fileSize - kFieldSize));
  int32_t length = 0;
  if (in.Read(&length, kFieldSize) != static_cast<int32_t>(kFieldSize)) return none;
  // The length field counts the record without itself: with two volumes it holds 9 + 8 = 17, so
  // the magic starts 4 + 17 = 21 bytes before end.
  const int64_t offset = fileSize - kFieldSize - static_cast<int64_t>(length);
  // A too-small length or an offset before the file's start leaves the result Absent, not Damaged.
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
  if (reader.Fail() ||
      static_cast<int64_t>(sizes.size()) * kFieldSize + kEmptyRecordLength != length)
    return Damaged(offset,
                   "the volume count does not fit the record length " + std::to_string(length));

  Contents contents;
  contents.status = Status::Found;
  contents.recordOffset = offset;
  contents.volumes.resize(sizes.size());
  int64_t start = offset;
  // Walks backwards because the last volume ends where the record begins: sizes 100 and 200 with
  // the record at 1000 give volume 2 at 800 and volume 1 at 700.
  for (size_t i = sizes.size(); i-- > 0;) {
    start -= sizes[i];
    if (sizes[i] < 0 || start < 0)
      return Damaged(offset, "the size of volume " + std::to_string(i + 1) +
                                 " runs below the start of the file");
    contents.volumes[i] = {static_cast<int32_t>(start), sizes[i]};
  }
  return contents;
}

}  // namespace

Contents Read(QIStream& in, int64_t fileSize) {
  // A signed package: signing appends a certificate table, which the
  // executable's security slot points at, behind the trailer, after padding
  // the file to a multiple of 8 bytes.
  StreamBytes bytes(in, fileSize);
  PeHeaders headers;
  std::string notExecutable;
  const bool signedAtEnd =
      ReadPeHeaders(bytes, headers, notExecutable) && headers.securityOffset != 0 &&
      headers.securitySize != 0 &&
      static_cast<int64_t>(headers.securityOffset) + headers.securitySize == fileSize;
  if (!signedAtEnd) return ReadEndingAt(in, fileSize);
  Contents contents;
  // Tries paddings 0 to 7 and keeps the first Found or Damaged result; if all are Absent, the
  // signature offset and size are still filled in.
  for (int64_t padding = 0; padding < kSignaturePadding; ++padding) {
    contents = ReadEndingAt(in, static_cast<int64_t>(headers.securityOffset) - padding);
    if (contents.status != Status::Absent) break;
  }
  contents.signatureOffset = headers.securityOffset;
  contents.signatureSize = headers.securitySize;
  return contents;
}

std::string Write(const std::vector<int32_t>& sizes) {
  QOStrStream out;
  out.Write(kMagic, kMagicSize);
  SerializeBinStream writer(out);
  // The transfer call also fills vectors when reading, so it takes a mutable vector and gets a
  // copy here.
  std::vector<int32_t> copy = sizes;
  writer.TransferIntArray(copy);
  int32_t length = kEmptyRecordLength + static_cast<int32_t>(kFieldSize * sizes.size());
  writer.TransferInt(length);
  return std::string(out.Data(), out.Length());
}

}  // namespace PackageTrailer
