/*
 * Builds the MSB-first lookup table for the header's checksum and feeds bytes through it.
 */
#include "Setup/CopyCrc.h"

void BuildCrcTable(CrcTable table) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i << 24;
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
    table[i] = value;
  }
}

uint32_t UpdateCrc(const CrcTable table, uint32_t reg, const void* bytes, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  // The register is neither preset nor complemented here; callers do both.
  for (size_t i = 0; i < n; ++i) reg = table[(reg >> 24) ^ p[i]] ^ (reg << 8);
  return reg;
}
