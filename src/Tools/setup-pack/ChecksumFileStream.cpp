#include "Tools/setup-pack/ChecksumFileStream.h"

#include <algorithm>

ChecksumFileStream::ChecksumFileStream(const char* path, uint32_t checkSumOffset, uint64_t from)
    : QOFStream(path), sum_(checkSumOffset, from), from_(from), keptFrom_(from) {}

void ChecksumFileStream::StartVolume() {
  keptFrom_ = TellP();
  kept_.clear();
}

// The base class writes its buffer in these three cases, and only in them.
void ChecksumFileStream::Grow(uint32_t wanted) {
  SumBuffer();
  QOFStream::Grow(wanted);
}

void ChecksumFileStream::SeekP(uint32_t pos) {
  if (pos < start || pos > start + used) SumBuffer();
  QOFStream::SeekP(pos);
}

void ChecksumFileStream::Close() {
  SumBuffer();
  QOFStream::Close();
}

void ChecksumFileStream::SumBuffer() {
  if (!buffer || used == 0 || Fail()) return;
  const char* p = buffer->data;
  uint64_t at = start;
  size_t n = used;
  if (at < from_) {
    const size_t skip = static_cast<size_t>(std::min<uint64_t>(n, from_ - at));
    p += skip;
    at += skip;
    n -= skip;
  }
  // Bytes written before: only the kept ones can be followed.
  const uint64_t frontier = sum_.End();
  if (n && at < frontier) {
    const size_t again = static_cast<size_t>(std::min<uint64_t>(n, frontier - at));
    if (at < keptFrom_ || at + again > keptFrom_ + kept_.size()) {
      lost_ = true;
    } else {
      const size_t inside = static_cast<size_t>(at - keptFrom_);
      sum_.Replace(at, kept_.data() + inside, p, again);
      kept_.replace(inside, again, p, again);
    }
    p += again;
    at += again;
    n -= again;
  }
  if (!n) return;
  if (at != frontier) lost_ = true;  // a gap: the file has bytes never written here
  sum_.Update(p, n);
  // The new bytes that continue the kept ones (a block may end one volume
  // and begin the next).
  const uint64_t next = keptFrom_ + kept_.size();
  if (next >= at && next < at + n && kept_.size() < kRewritable) {
    const size_t skip = static_cast<size_t>(next - at);
    kept_.append(p + skip, std::min(n - skip, kRewritable - kept_.size()));
  }
}

bool ChecksumFileStream::Summed(PeChecksum& sum) const {
  if (lost_) return false;
  sum = sum_;
  return true;
}
