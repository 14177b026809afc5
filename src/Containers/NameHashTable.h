#pragma once
// Hash table keyed by names: the one used for bank entries, string tables,
// macros and the string banks.

#include <cstddef>
#include <cstdint>

// How names compare: byte by byte, or with "A".."Z" taken as lower case.
enum class NameCase { Exact, NoCase };

inline unsigned char FoldNameByte(unsigned char c, NameCase nameCase) {
  return (nameCase == NameCase::NoCase && c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32)
                                                                 : c;
}

// h = h * 33 + byte, from 0, kept in 32 bits.
inline uint32_t NameHash(const char* text, size_t length, NameCase nameCase) {
  uint32_t h = 0;
  for (size_t i = 0; i < length; ++i)
    h = h * 33u + FoldNameByte(static_cast<unsigned char>(text[i]), nameCase);
  return h;
}

inline uint32_t NameHash(const char* text, NameCase nameCase) {
  uint32_t h = 0;
  for (; *text; ++text) h = h * 33u + FoldNameByte(static_cast<unsigned char>(*text), nameCase);
  return h;
}
