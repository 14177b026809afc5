#pragma once
// The trailer at the very end of a package file, which tells where the
// volumes appended behind the executable image lie:
//
//   offset (from the record's start)  field
//   0    5 bytes   magic "BANK" and its zero byte
//   5    int32     n, the number of volumes
//   9    int32[n]  the size of each volume in bytes, volume 1 first
//   9+4n int32     length of the record so far (9 + 4n), the file's last field
//
// The volumes lie back to back right in front of the record, the last one
// last, so each volume's start follows from the sizes. Integers are little
// endian. A signed package carries the signature's certificate table behind
// the record (up to 7 bytes of padding in between).
#include <cstdint>
#include <string>
#include <vector>

class QIStream;

// Byte range of one volume embedded in the package file; size 0 means the
// volume is not embedded.
struct VolumeExtent {
  int32_t start = 0;
  int32_t size = 0;
};

namespace PackageTrailer {

constexpr char kMagic[5] = {'B', 'A', 'N', 'K', 0};
constexpr uint32_t kMagicSize = sizeof kMagic;
constexpr uint32_t kFieldSize = 4;                               // count, sizes, length
constexpr int32_t kEmptyRecordLength = kMagicSize + kFieldSize;  // magic and count: 9
constexpr int64_t kSignaturePadding = 8;  // the certificate table starts 8-aligned

enum class Status {
  Found,    // a trailer of ours; volumes holds the extents
  Absent,   // no trailer (no magic where the length points): no volumes
  Damaged,  // the magic is there but the record is inconsistent: problem says why
};

struct Contents {
  Status status = Status::Absent;
  std::vector<VolumeExtent> volumes;  // index 0 is volume 1
  int64_t recordOffset = -1;          // where the magic starts, when found
  std::string problem;                // for Damaged: which field, which offset, why
  int64_t signatureOffset = 0;        // the certificate table of a signed package
  int64_t signatureSize = 0;          // 0 when the package is not signed
};

// Reads the trailer of a package of fileSize bytes open in `in`.
Contents Read(QIStream& in, int64_t fileSize);

// The record to append behind volumes of these sizes.
std::string Write(const std::vector<int32_t>& sizes);

}  // namespace PackageTrailer
