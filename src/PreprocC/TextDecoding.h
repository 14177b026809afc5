#pragma once
// Brings a text file to UTF-8 before the preprocessor reads it: UTF-16 with a
// byte-order mark (either byte order) is converted, a UTF-8 mark is dropped,
// anything else is read unchanged.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "QStream/QStream.h"

// Converts UTF-16 code units to UTF-8 as the Windows CP_UTF8 conversion does:
// every scalar value in its shortest form, a surrogate without its partner as
// U+FFFD. Bytes may arrive in pieces of any size; a code unit or a surrogate
// pair split between two pieces is joined.
class Utf16ToUtf8 {
 public:
  explicit Utf16ToUtf8(bool bigEndian) : bigEndian_(bigEndian) {}
  void Feed(const unsigned char* bytes, size_t n, QOStream& out);
  // Ends the text: a high surrogate still waiting becomes U+FFFD; an odd last
  // byte, half a code unit, is dropped.
  void Finish(QOStream& out);

 private:
  void Unit(uint32_t unit, QOStream& out);
  static void Encode(uint32_t codePoint, QOStream& out);

  bool bigEndian_;
  int oddByte_ = -1;            // first byte of a split code unit
  uint32_t highSurrogate_ = 0;  // waiting for its low surrogate
};

// Takes a stream at its first byte and gives the stream the preprocessor reads:
// a memory stream with the converted text for UTF-16, the same stream past the
// mark for UTF-8, or the same stream at its first byte.
std::unique_ptr<QIStream> DecodeTextStream(std::unique_ptr<QIStream> stream);
