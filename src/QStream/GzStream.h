#pragma once
// An input stream that unpacks a gzip file read from another input stream (a
// bank entry, a data resource). It does the gzip framing itself: member
// headers, the CRC-32 and length trailer, members back to back, and input
// that is not gzip at all, which is passed through unchanged; zlib only
// inflates raw deflate data and computes the CRC.
//
// Damage (a bad CRC, broken deflate data, an invalid or cut header, data cut
// short, a failed read of the inner stream) ends the data after the bytes
// unpacked so far. It is not silent: IsDamaged() turns true when it is found,
// and once the stream has delivered its last byte it reports fail with the
// error LSBadFile. A clean end shows as eof alone with LSNoError.

#include <cstdint>
#include <memory>

#include "QStream/QStream.h"

class QIGzStream : public QIStream {
 public:
  // Takes ownership of inner (which may be null: no data).
  explicit QIGzStream(QIStream* inner);
  explicit QIGzStream(std::unique_ptr<QIStream> inner);
  ~QIGzStream() override;
  QIGzStream(const QIGzStream&) = delete;
  QIGzStream& operator=(const QIGzStream&) = delete;

  void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) override;
  // Unknown in advance.
  uint32_t GetTotalSize() override { return 0; }

  // The input was found damaged (see above).
  bool IsDamaged() const;
  // The input is not gzip and is being passed through.
  bool IsTransparent() const { return transparent_; }
  // The reader checks the unpacked bytes against a CRC of its own: the
  // members' CRC is then neither computed nor compared, so the bytes are
  // checksummed once, not twice. Call before the first read.
  void SkipMemberCrc() { checkCrc_ = false; }

  // Bytes per block handed to the stream (each block is unpacked straight
  // into its own buffer) and bytes read from inner at a time.
  static constexpr uint32_t kBlockSize = 1u << 16;
  static constexpr uint32_t kInputSize = 1u << 16;

 private:
  struct State;

  void Init();
  // Unpacks up to n bytes into dst; 0 or less at the end of the data and
  // after damage.
  int32_t Inflate(unsigned char* dst, uint32_t n);
  // Moves what is left of the input to the front and reads more from inner.
  void FillInput();
  int32_t GetByte();
  // A little-endian uint32; false when the input ended inside it.
  bool GetLong(uint32_t& value);
  void CheckHeader();
  // Called when a read produced nothing: decides whether the end was clean.
  void NoteEnd();

  std::unique_ptr<QIStream> inner_;
  std::unique_ptr<State> z_;  // the inflater; null when it could not be set up
  unsigned char* input_ = nullptr;
  int32_t status_ = 0;  // zlib code of the last operation
  bool inputEnded_ = false;
  bool innerFailed_ = false;
  bool transparent_ = false;
  bool damaged_ = false;
  uint32_t crc_ = 0;
  bool checkCrc_ = true;
  uint32_t nextPos_ = 0;  // stream position of the next block
};
