/*
 * Encodes and decodes the piece list of a spanned file, fetches it from a bank entry, and reads
 * stored byte ranges as one stream read in order. ReadList reads an entry's bytes and passes them
 * to Read, and Write and Read share one little-endian layout through Put and Get. RangeChainStream
 * fills each window's block through ReadOn, which moves range_ and inRange_ only forward.
 */
#include "Package/SpannedFile.h"

#include <algorithm>

#include "QStream/QBank.h"

namespace SpannedFile {

namespace {

// Appends the lowest bytes of value, least significant first: Put(out, 1, 4) appends 01 00 00 00.
void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint64_t Get(const std::string& in, size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return value;
}

}  // namespace

std::string PieceName(const std::string& name, size_t index) {
  return name + "|" + std::to_string(index);
}

// Only a "|" followed by at least one digit, and nothing but digits to the end, counts: "a|12"
// does, while "a|" and "a|1x" do not.
bool IsPieceName(const std::string& name) {
  const size_t bar = name.rfind('|');
  return bar != std::string::npos && bar + 1 < name.size() &&
         name.find_first_not_of("0123456789", bar + 1) == std::string::npos;
}

std::string Write(const Layout& layout) {
  std::string out;
  Put(out, kVersion, 4);
  Put(out, layout.total, 8);
  Put(out, layout.pieces.size(), 4);
  for (const Piece& piece : layout.pieces) {
    Put(out, static_cast<uint32_t>(piece.volume), 4);
    Put(out, piece.size, 4);
  }
  return out;
}

bool Read(const std::string& bytes, Layout& layout, std::string& problem) {
  // Cleared first, so nothing from an earlier call's layout is left in it.
  layout = Layout();
  if (bytes.size() < kHeaderSize) {
    problem = "the piece list is cut short";
    return false;
  }
  const uint64_t version = Get(bytes, 0, 4);
  if (version != kVersion) {
    problem = "the piece list has version " + std::to_string(version) +
              ", which this program does not read";
    return false;
  }
  layout.total = Get(bytes, 4, 8);
  const uint64_t count = Get(bytes, 12, 4);
  // The size must match the count exactly. With 2 pieces that is 16 + 2 * 8 = 32 bytes. The bound
  // on count is tested before the multiplication.
  if (count == 0 || count > kMaxPieces ||
      bytes.size() != kHeaderSize + count * static_cast<uint64_t>(kPieceSize)) {
    problem = "the piece list's count " + std::to_string(count) + " does not fit its " +
              std::to_string(bytes.size()) + " bytes";
    return false;
  }
  uint64_t sum = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t at = kHeaderSize + static_cast<size_t>(i) * kPieceSize;
    Piece piece;
    piece.volume = static_cast<int32_t>(Get(bytes, at, 4));
    piece.size = static_cast<uint32_t>(Get(bytes, at + 4, 4));
    // Volumes count from 1, so 0 and any stored value that turns negative as int32 are refused.
    if (piece.volume < 1) {
      problem = "piece " + std::to_string(i + 1) + " names volume " + std::to_string(piece.volume);
      return false;
    }
    // sum is 64-bit, so 127 pieces of at most 4 GiB each cannot overflow it.
    sum += piece.size;
    layout.pieces.push_back(piece);
  }
  if (sum != layout.total) {
    problem = "the pieces hold " + std::to_string(sum) + " bytes, the list says " +
              std::to_string(layout.total);
    return false;
  }
  return true;
}

bool ReadList(QFBank& bank, const BankEntry& entry, Layout& layout, std::string& problem) {
  // The cap of 16 + 8 * 127 = 1032 bytes keeps a damaged entry's size from allocating a huge
  // buffer before Read can check it.
  if (entry.storedSize > kMaxListSize || !bank.Data()) {
    problem = "its piece list of " + std::to_string(entry.storedSize) + " bytes cannot be read";
    return false;
  }
  std::string list(entry.storedSize, '\0');
  if (bank.Data()->Read(&list[0], entry.offset, entry.storedSize) != entry.storedSize) {
    problem = "its piece list is cut short";
    return false;
  }
  return Read(list, layout, problem);
}

}  // namespace SpannedFile

RangeChainStream::RangeChainStream(std::vector<StoredRange> ranges) : ranges_(std::move(ranges)) {}

RangeChainStream::~RangeChainStream() { CloseFile(); }

void RangeChainStream::CloseFile() {
  if (OsFile::IsOpen(file_)) OsFile::Close(file_);
  file_ = kInvalidFileHandle;
  openPath_.clear();
}

int64_t RangeChainStream::ReadOn(char* dst, uint32_t n) {
  uint32_t got = 0;
  // Ranges of size 0, or fully read, are stepped over by the size test below before any file is
  // opened.
  while (got < n && range_ < ranges_.size()) {
    const StoredRange& range = ranges_[range_];
    if (inRange_ == range.size) {
      ++range_;
      inRange_ = 0;
      continue;
    }
    if (!OsFile::IsOpen(file_) || openPath_ != range.path) {
      CloseFile();
      file_ = OsFile::OpenForRead(range.path.c_str());
      if (!OsFile::IsOpen(file_)) return -1;
      openPath_ = range.path;
    }
    const uint32_t want = std::min(n - got, range.size - inRange_);
    // A volume's bytes cannot end early: a short read is a damaged volume.
    if (OsFile::ReadAt(file_, range.offset + inRange_, dst + got, want) != want) return -1;
    got += want;
    inRange_ += want;
  }
  return got;
}

void RangeChainStream::FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current,
                                   uint32_t pos) {
  result = StreamWindow(RefPtr<QIStreamBuffer>(), pos, 0);
  // Only the position right after the previous window is served. Any other reads as the end,
  // because ReadOn cannot go back.
  if (pos != nextPos_) return;
  RefPtr<QIStreamBuffer> block = ReuseOrNewBlock(current, kBlockSize);
  const int64_t got = block ? ReadOn(block->data, kBlockSize) : -1;
  if (got < 0) {
    fail = true;
    // A null block is reported as an unknown error, and a failed open or short read as a disk
    // error.
    error = block ? LSDiskError : LSUnknownError;
    return;
  }
  // Nothing read means every range is done, and the empty window at pos marks the end.
  if (got == 0) return;
  // uint32 arithmetic wraps past 4 GiB, matching the stream's wrapping positions.
  nextPos_ = pos + static_cast<uint32_t>(got);
  result = StreamWindow(std::move(block), pos, static_cast<uint32_t>(got));
}
