#pragma once
// The checksum of installed files, one form for the whole project: CRC-32 in
// its non-reflected form (generator 0x04C11DB7, register starting at
// 0xFFFFFFFF, most significant bit first, result complemented), so
// "123456789" gives 0xFC891918. It is not zlib's reflected crc32, which the
// gzip member check uses.
#include <cstddef>
#include <cstdint>
#include <string>

class Crc32 {
 public:
  // Feeds bytes in.
  void Update(const void* bytes, size_t n);
  // The checksum of everything fed so far.
  uint32_t Value() const { return ~reg_; }

  static uint32_t Of(const void* bytes, size_t n) {
    Crc32 crc;
    crc.Update(bytes, n);
    return crc.Value();
  }
  static uint32_t Of(const std::string& bytes) { return Of(bytes.data(), bytes.size()); }

 private:
  uint32_t reg_ = 0xFFFFFFFFu;
};
