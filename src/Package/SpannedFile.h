#pragma once
// A file larger than a volume, stored in pieces over volumes that follow
// each other. The bank of the first volume holds an entry under the file's
// own name with the packing "Span" (file bytes 53 70 61 6E) whose data is
// the piece list below; piece k (from 1) is a stored entry "NAME|k" in the
// volume the list gives. "|" cannot occur in a Windows file name, so a
// piece's name never meets a payload file's.
//
//   uint32  version, 1
//   uint64  total bytes of the file as stored (a ".gz" file still packed)
//   uint32  n, the number of pieces
//   n times: int32 volume, uint32 bytes of the piece
//
// Integers are little endian. An installer that does not know the packing
// finds an entry it cannot unpack and stops with a read error at that file:
// it never installs the piece list, nor a piece, as the file.
#include <cstdint>
#include <string>
#include <vector>

#include "Os/OsFile.h"
#include "QStream/QStream.h"

class QFBank;
struct BankEntry;

namespace SpannedFile {

constexpr uint32_t kVersion = 1;
// More pieces than volumes can be numbered never occur.
constexpr uint32_t kMaxPieces = 127;
constexpr uint32_t kHeaderSize = 4 + 8 + 4;
constexpr uint32_t kPieceSize = 4 + 4;
// The longest piece list a file can have.
constexpr uint32_t kMaxListSize = kHeaderSize + kPieceSize * kMaxPieces;

struct Piece {
  int volume = 0;
  uint32_t size = 0;
};

struct Layout {
  uint64_t total = 0;
  std::vector<Piece> pieces;
};

// The entry name of piece index (counted from 1).
std::string PieceName(const std::string& name, size_t index);
// Whether an entry name has the form of a piece's: "|" and digits at its end.
bool IsPieceName(const std::string& name);

std::string Write(const Layout& layout);
// False, with the reason in problem, when the bytes are no piece list this
// reader understands or do not add up.
bool Read(const std::string& bytes, Layout& layout, std::string& problem);

// The piece list that the spanned entry `entry` of bank holds.
bool ReadList(QFBank& bank, const BankEntry& entry, Layout& layout, std::string& problem);

}  // namespace SpannedFile

// Where stored bytes lie: a byte range of a file.
struct StoredRange {
  std::string path;
  uint32_t offset = 0;
  uint32_t size = 0;
};

// Reads byte ranges one after the other, in order, as one stream (whose
// positions wrap at 4 GiB: it is read in order only, any other position
// reads as the end). Each file is opened when its first range is reached
// and closed when the next range lies in another file.
class RangeChainStream : public QIStream {
 public:
  static constexpr uint32_t kBlockSize = 1u << 18;

  explicit RangeChainStream(std::vector<StoredRange> ranges);
  ~RangeChainStream() override;
  RangeChainStream(const RangeChainStream&) = delete;
  RangeChainStream& operator=(const RangeChainStream&) = delete;

  void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) override;
  // Unknown: the total may pass 4 GiB.
  uint32_t GetTotalSize() override { return 0; }

  // Up to n bytes of the ranges from the current place on, straight into
  // dst (no block between, for a reader that wants the bytes as they are);
  // 0 at the end, -1 when a file cannot be opened or ends early. Not to be
  // mixed with reading through the stream's windows.
  int64_t ReadOn(char* dst, uint32_t n);

 private:
  void CloseFile();

  std::vector<StoredRange> ranges_;
  size_t range_ = 0;      // the range in hand
  uint32_t inRange_ = 0;  // bytes of it already read
  FileHandle file_ = kInvalidFileHandle;
  std::string openPath_;
  uint32_t nextPos_ = 0;
};
