#pragma once
// The checksum of copied files: CRC-32 in its non-reflected form (generator
// 0x04C11DB7, register starting at 0xFFFFFFFF, most significant bit first,
// result complemented). "123456789" gives 0xFC891918.
#include <cstddef>
#include <cstdint>

using CrcTable = uint32_t[256];

void BuildCrcTable(CrcTable table);
// Feeds bytes into the register.
uint32_t UpdateCrc(const CrcTable table, uint32_t reg, const void* bytes, size_t n);
