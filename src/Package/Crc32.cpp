#include "Package/Crc32.h"

#include <array>

namespace {

constexpr uint32_t kGenerator = 0x04C11DB7u;

// kTables[0][b]: the register change that byte b makes; kTables[k][b]: the
// same byte followed by k zero bytes. Eight bytes then cost eight lookups
// that do not wait on one another, instead of a chain of eight.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i << 24;
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 0x80000000u) ? (value << 1) ^ kGenerator : value << 1;
    tables[0][i] = value;
  }
  for (size_t k = 1; k < tables.size(); ++k)
    for (uint32_t i = 0; i < 256; ++i)
      tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
  return tables;
}

constexpr Tables kTables = MakeTables();

uint32_t BigEndian(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

void Crc32::Update(const void* bytes, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  uint32_t reg = reg_;
  for (; n >= 8; n -= 8, p += 8) {
    const uint32_t a = reg ^ BigEndian(p);
    const uint32_t b = BigEndian(p + 4);
    reg = kTables[7][a >> 24] ^ kTables[6][(a >> 16) & 0xFF] ^ kTables[5][(a >> 8) & 0xFF] ^
          kTables[4][a & 0xFF] ^ kTables[3][b >> 24] ^ kTables[2][(b >> 16) & 0xFF] ^
          kTables[1][(b >> 8) & 0xFF] ^ kTables[0][b & 0xFF];
  }
  for (; n > 0; --n, ++p) reg = (reg << 8) ^ kTables[0][((reg >> 24) ^ *p) & 0xFF];
  reg_ = reg;
}
