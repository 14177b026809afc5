#include "Package/Crc32.h"

#include <array>

namespace {

constexpr uint32_t kGenerator = 0x04C11DB7u;

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i << 24;
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ kGenerator : value << 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

void Crc32::Update(const void* bytes, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  uint32_t reg = reg_;
  for (size_t i = 0; i < n; ++i) reg = (reg << 8) ^ kTable[((reg >> 24) ^ p[i]) & 0xFF];
  reg_ = reg;
}
