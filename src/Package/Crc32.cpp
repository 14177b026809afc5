#include "Package/Crc32.h"

#include <array>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define GS_CRC_CARRYLESS 1
#endif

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

// reg after bytes p[0..n) one table step per eight bytes.
uint32_t TableUpdate(uint32_t reg, const unsigned char* p, size_t n) {
  for (; n >= 8; n -= 8, p += 8) {
    const uint32_t a = reg ^ BigEndian(p);
    const uint32_t b = BigEndian(p + 4);
    reg = kTables[7][a >> 24] ^ kTables[6][(a >> 16) & 0xFF] ^ kTables[5][(a >> 8) & 0xFF] ^
          kTables[4][a & 0xFF] ^ kTables[3][b >> 24] ^ kTables[2][(b >> 16) & 0xFF] ^
          kTables[1][(b >> 8) & 0xFF] ^ kTables[0][b & 0xFF];
  }
  for (; n > 0; --n, ++p) reg = (reg << 8) ^ kTables[0][((reg >> 24) ^ *p) & 0xFF];
  return reg;
}

#ifdef GS_CRC_CARRYLESS
// The tables read a byte per lookup, about 1.7 GB/s: a large file's copy
// spent a sixth of its time there. The processor's carry-less multiply
// folds 64 bytes per step instead, in four independent lanes.
//
// A 16-byte block is taken as a polynomial of degree < 128, the first bit
// the highest. Moving V = H x^64 + L forward by s bits is
// V x^s = H x^(s+64) + L x^s, and each power taken mod the generator keeps
// the sum congruent while it stays under 128 bits. What remains is folded
// into four lanes, the lanes into one block, and the block's 16 bytes run
// through the tables from a zero register, which multiplies by x^32 and
// reduces, as the register's meaning asks.

// x^k mod the generator.
constexpr uint32_t PowerOfX(unsigned k) {
  uint32_t r = 1;
  for (unsigned i = 0; i < k; ++i) r = (r & 0x80000000u) ? (r << 1) ^ kGenerator : r << 1;
  return r;
}

__attribute__((target("pclmul,ssse3"))) inline __m128i FoldConstants(unsigned s) {
  return _mm_set_epi64x(static_cast<long long>(PowerOfX(s + 64)),
                        static_cast<long long>(PowerOfX(s)));
}

__attribute__((target("pclmul,ssse3"))) inline __m128i Fold(__m128i v, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(v, k, 0x00), _mm_clmulepi64_si128(v, k, 0x11));
}

// Byte 0 of a block to the highest bits, and back.
__attribute__((target("pclmul,ssse3"))) inline __m128i Reverse() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

__attribute__((target("pclmul,ssse3"))) inline __m128i Load(const unsigned char* at,
                                                            __m128i reverse) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), reverse);
}

__attribute__((target("pclmul,ssse3"))) uint32_t FoldUpdate(uint32_t reg, const unsigned char* p,
                                                            size_t n) {
  const __m128i reverse = Reverse();
  static const __m128i k128 = FoldConstants(128), k256 = FoldConstants(256),
                       k384 = FoldConstants(384), k512 = FoldConstants(512);
  // The register stands for its value times x^(8n): it enters as the
  // first four bytes' change.
  __m128i x0 = _mm_xor_si128(Load(p, reverse), _mm_set_epi32(static_cast<int>(reg), 0, 0, 0));
  __m128i x1 = Load(p + 16, reverse), x2 = Load(p + 32, reverse), x3 = Load(p + 48, reverse);
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    x0 = _mm_xor_si128(Fold(x0, k512), Load(p, reverse));
    x1 = _mm_xor_si128(Fold(x1, k512), Load(p + 16, reverse));
    x2 = _mm_xor_si128(Fold(x2, k512), Load(p + 32, reverse));
    x3 = _mm_xor_si128(Fold(x3, k512), Load(p + 48, reverse));
  }
  __m128i x = _mm_xor_si128(_mm_xor_si128(Fold(x0, k384), Fold(x1, k256)),
                            _mm_xor_si128(Fold(x2, k128), x3));
  for (; n >= 16; p += 16, n -= 16) x = _mm_xor_si128(Fold(x, k128), Load(p, reverse));
  alignas(16) unsigned char block[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(block), _mm_shuffle_epi8(x, reverse));
  return TableUpdate(TableUpdate(0, block, sizeof block), p, n);
}

bool HasCarrylessMultiply() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}
#endif

}  // namespace

void Crc32::Update(const void* bytes, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
#ifdef GS_CRC_CARRYLESS
  static const bool carryless = HasCarrylessMultiply();
  // Below a few blocks the tables are as fast and the set-up is not paid.
  if (carryless && n >= 256) {
    reg_ = FoldUpdate(reg_, p, n);
    return;
  }
#endif
  reg_ = TableUpdate(reg_, p, n);
}
