#pragma once
// Little-endian numbers in byte strings, as executables and their resources
// store them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace PeBytes {

// The bytes-long number at at; the caller has checked that it fits.
inline uint32_t Le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

inline void PutLe(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace PeBytes
