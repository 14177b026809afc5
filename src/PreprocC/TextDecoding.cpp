/*
 * Looks at the byte-order mark at the start of a stream and, for UTF-16, converts the rest of the
 * text to UTF-8 in a memory stream. ConvertUtf16 reads fixed blocks and feeds them to a
 * Utf16ToUtf8 converter. The converter's pending byte and pending high surrogate let a code unit
 * or a surrogate pair straddle two blocks. Finish runs once after the last Feed. A stream with a
 * UTF-8 mark is returned past the mark, and any other stream is rewound.
 */
#include "PreprocC/TextDecoding.h"

namespace {
// The file is converted in blocks of this many bytes.
constexpr int kBlockBytes = 4096;
constexpr uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::unique_ptr<QIStream> ConvertUtf16(QIStream& in, bool bigEndian) {
  QOStrStream converted;
  Utf16ToUtf8 converter(bigEndian);
  unsigned char block[kBlockBytes];
  for (;;) {
    int32_t got = in.Read(block, kBlockBytes);
    if (got > 0) converter.Feed(block, static_cast<size_t>(got), converted);
    // A short read is taken as the end, so a text whose length is a multiple of 4096 costs one
    // more read that returns 0.
    if (got < kBlockBytes) break;
  }
  converter.Finish(converted);
  auto text = std::make_unique<QIStrStream>();
  text->SetFrom(converted);
  return text;
}
}  // namespace

void Utf16ToUtf8::Feed(const unsigned char* bytes, size_t n, QOStream& out) {
  for (size_t i = 0; i < n; ++i) {
    if (oddByte_ < 0) {
      oddByte_ = bytes[i];
      continue;
    }
    uint32_t first = static_cast<uint32_t>(oddByte_);
    uint32_t second = bytes[i];
    oddByte_ = -1;
    // Byte order decides which byte is high: the bytes 41 00 give the unit 0x0041 in little-endian
    // order and 0x4100 in big-endian order.
    Unit(bigEndian_ ? (first << 8) | second : (second << 8) | first, out);
  }
}

void Utf16ToUtf8::Finish(QOStream& out) {
  if (highSurrogate_) Encode(kReplacement, out);
  highSurrogate_ = 0;
  oddByte_ = -1;
}

void Utf16ToUtf8::Unit(uint32_t unit, QOStream& out) {
  if (highSurrogate_) {
    uint32_t high = highSurrogate_;
    highSurrogate_ = 0;
    if (IsLowSurrogate(unit)) {
      // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      Encode(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out);
      return;
    }
    // The unpaired high surrogate becomes U+FFFD, and the current unit is then handled below as if
    // nothing were waiting, so a second high surrogate starts a new wait.
    Encode(kReplacement, out);
  }
  if (IsHighSurrogate(unit)) {
    highSurrogate_ = unit;
  } else if (IsLowSurrogate(unit)) {
    Encode(kReplacement, out);
  } else {
    Encode(unit, out);
  }
}

void Utf16ToUtf8::Encode(uint32_t c, QOStream& out) {
  char buf[4];
  int n;
  if (c < 0x80) {
    buf[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    // Example: U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    buf[0] = static_cast<char>(0xC0 | (c >> 6));
    buf[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (c >> 12));
    buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    buf[0] = static_cast<char>(0xF0 | (c >> 18));
    buf[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    buf[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buf[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  out.Write(buf, n);
}

std::unique_ptr<QIStream> DecodeTextStream(std::unique_ptr<QIStream> stream) {
  if (!stream) return stream;
  int b0 = stream->Get();
  int b1 = stream->Get();
  if (b0 == 0xFF && b1 == 0xFE) return ConvertUtf16(*stream, false);
  if (b0 == 0xFE && b1 == 0xFF) return ConvertUtf16(*stream, true);
  // EF BB not followed by BF falls through to the rewind, so those bytes are read as ordinary
  // text.
  if (b0 == 0xEF && b1 == 0xBB) {
    if (stream->Get() == 0xBF) return stream;
  }
  // The original stream is rewound, and it is also what an empty or one-byte stream returns. For
  // UTF-16, the stream goes out of scope once the converted copy is returned.
  stream->SeekG(0u);
  return stream;
}
