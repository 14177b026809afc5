#pragma once
// The packing of compressed bank entries: a small LZ77 coder with a 4096-byte
// sliding window, flag bytes that mark each item as a literal or a match, and
// a trailing 32-bit byte sum. The decoded length is not stored; the caller
// knows it.
//
// Groups: one flag byte (bit 0 describes the first item, a set bit marks a
// literal), then up to eight items. A literal is one byte; a match is two
// bytes b0, b1 with distance b0 | (b1 >> 4) << 8 and length (b1 & 15) + 3.
// The window starts with 4078 spaces and the write position at 4078.
// Empty data is stored as nothing at all.

#include <cstdint>
#include <memory>

#include "QStream/FileBuffer.h"
#include "QStream/QStream.h"

class LzssCoder {
 public:
  static constexpr uint32_t kWindowSize = 4096;  // positions are 12 bits
  static constexpr uint32_t kMaxMatch = 18;      // 4 bits of length + 3
  static constexpr uint32_t kMinMatch = 3;
  static constexpr uint32_t kStartPos = kWindowSize - kMaxMatch;  // first write position
  static constexpr char kInitialByte = ' ';

  LzssCoder();
  ~LzssCoder();
  LzssCoder(const LzssCoder&) = delete;
  LzssCoder& operator=(const LzssCoder&) = delete;

  // Decodes exactly length bytes from in's current position into dst, then
  // reads and checks the byte sum. True at once for length <= 0. On failure a
  // diagnostic line is written and the bytes decoded so far stay in dst; a
  // match longer than what is left to produce is refused before any of it is
  // written, so dst never receives more than length bytes.
  bool Decode(void* dst, int32_t length, QIStream& in);
  // The same, writing the bytes to out with Put.
  bool DecodeToStream(QOStream& out, int32_t length, QIStream& in);
  // Reads past the compressed data of length bytes and checks its sum,
  // keeping nothing.
  bool Skip(int32_t length, QIStream& in);

  // Writes the rest of in in the compressed format (nothing for no input).
  // Greedy: at every position the longest match within the window, the
  // nearest one among equals.
  void Encode(QOStream& out, QIStream& in);

 private:
  template <class Sink>
  bool DecodeWith(Sink& sink, int32_t length, QIStream& in);

  struct EncoderState;

  unsigned char window_[kWindowSize];
  std::unique_ptr<EncoderState> encoder_;  // made by the first Encode
};

// The decoded bytes of a compressed entry, held in memory. Empty (size 0) when
// the data could not be decoded.
class FileBufferUncompressed : public FileBufferMemory {
 public:
  FileBufferUncompressed(uint32_t length, QIStream& in);
};
