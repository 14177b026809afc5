#pragma once
// A package file written with the PE checksum of its bytes behind the image
// summed on their way to disk, so that the header's checksum can cover the
// whole file without reading gigabytes of volumes again.
//
// Each bank writes its header a second time, over the first, once its sizes
// are known. The first bytes of the volume in hand are kept as written, so
// that such a rewrite replaces their share of the sum; a rewrite anywhere
// else makes the sum unknown (Summed is false) rather than wrong.

#include <cstdint>
#include <string>

#include "PeFile/PeImage.h"
#include "QStream/QFileStream.h"

class ChecksumFileStream : public QOFStream {
 public:
  // How many bytes at the start of a volume may be written again.
  static constexpr size_t kRewritable = 16u << 20;

  // Creates or truncates path; the bytes before file offset from are not
  // summed (the image, written again in the end).
  ChecksumFileStream(const char* path, uint32_t checkSumOffset, uint64_t from);

  // A volume begins at the current position.
  void StartVolume();

  void Grow(uint32_t wanted) override;
  void SeekP(uint32_t pos) override;
  using QOStream::SeekP;
  void Close() override;

  // The sum of the bytes from `from` on as they lie in the file, once it is
  // closed; false when it could not be followed.
  bool Summed(PeChecksum& sum) const;

 private:
  // Sums the buffer's bytes, which the base class is about to write.
  void SumBuffer();

  PeChecksum sum_;
  uint64_t from_;
  uint64_t keptFrom_;
  std::string kept_;  // the bytes from keptFrom_ on, as they are now
  bool lost_ = false;
};
