/*
 * Checks an LZSS-style compressor and decompressor against hand-built streams, an independent
 * strict reader and a file buffer that unpacks on construction. A packed stream is groups of one
 * flag byte and up to eight items, low bit first. A set bit means one literal byte. A clear bit
 * means a two-byte match: a 12-bit distance back from the write position in a 4096-byte window,
 * whose first 4078 positions start as spaces, and a 4-bit length plus 3. After the items come four
 * little-endian bytes holding the sum of every decoded byte, and each decode failure shows up as
 * one line in a CapturingAppFrame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Common/AppFrame.h"
#include "QStream/Lzss.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the 32-bit sum of the decoded bytes, low byte first, as it follows the items; the sum
// wraps on overflow. For "   " the sum is 3 * 32 = 96, giving 0x60, 0, 0, 0.
Bytes WithSum(Bytes data, const std::string& decoded) {
  uint32_t sum = 0;
  for (unsigned char c : decoded) sum += c;
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<unsigned char>(sum >> (8 * i)));
  return data;
}

// Builds the exact diagnostic text the decoder reports, a source tag with a number and a message,
// so each failing case can name the one line it expects.
std::string Diag(int line, const char* message) {
  return "QStream/ssCompress(" + std::to_string(line) + ") : " + message;
}

// One decoder input with the length asked for, the expected result, and the expected diagnostic,
// empty when there is none.
struct DecodeCase {
  const char* name;
  Bytes input;
  int32_t length;
  bool ok;
  std::string decoded;  // what dst holds afterwards (its first bytes)
  std::string diagnostic;
};

std::vector<DecodeCase> DecodeCases() {
  const std::string eight = "abcdefgh";
  Bytes literals = {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  // Flag 0 makes the first item a match: 0x12 and 0x00 give distance 18 and length 3, so the copy
  // starts at 4078 - 18 = 4060, inside the initial spaces.
  Bytes spaces = {0x00, 0x12, 0x00};
  // Literal x, then distance 1 with length 18 copies the x it is producing.
  Bytes overlap = {0x01, 'x', 0x01, 0x0F};
  // Flipping a bit of the top sum byte leaves the data intact while the sum no longer matches.
  Bytes wrongSum = WithSum(literals, eight);
  wrongSum.back() ^= 0x40;
  // Dropping two of the four sum bytes makes the stream end inside the sum.
  Bytes shortSum = WithSum(literals, eight);
  shortSum.resize(shortSum.size() - 2);
  // EndBeforeFlagByte asks for 9 bytes from eight literals, so the decoder wants a flag byte for a
  // ninth item. EndInsideMatch stops after the first byte of a match. EmptyInput fails at the very
  // first flag byte.
  return {
      {"EightLiterals", WithSum(literals, eight), 8, true, eight, ""},
      {"MatchIntoInitialSpaces", WithSum(spaces, "   "), 3, true, "   ", ""},
      {"OverlappingCopy", WithSum(overlap, std::string(19, 'x')), 19, true, std::string(19, 'x'),
       ""},
      {"WrongSumKeepsData", wrongSum, 8, false, eight, Diag(181, "Checksum")},
      {"EndInsideSum", shortSum, 8, false, eight, Diag(176, "LZW: end of stream")},
      {"EndBeforeFlagByte", literals, 9, false, eight, Diag(118, "LZW: stream read failed")},
      {"EndInsideLiteral", {0xFF, 'a', 'b'}, 8, false, "ab", Diag(126, "LZW: stream read failed")},
      {"EndInsideMatch", {0x00, 0x12}, 3, false, "", Diag(143, "LZW: stream read failed")},
      {"EmptyInput", {}, 1, false, "", Diag(118, "LZW: stream read failed")},
      // A match of 3 with only 2 bytes to go: refused before anything is written.
      {"MatchPastLength", WithSum(spaces, "   "), 2, false, "", Diag(156, "LZW overflow")},
      {"MatchPastLengthAfterLiteral",
       {0x01, 'q', 0x01, 0x00},
       3,
       false,
       "q",
       Diag(156, "LZW overflow")},
  };
}

TEST(LzssDecodeTest, DecodesTheFormatAndReportsEachFault) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    CapturingAppFrame diag;
    QIStrStream in(c.input.data(), static_cast<uint32_t>(c.input.size()));
    // dst is filled with '#' and is larger than any case, so any byte written past the decoded
    // ones would show.
    std::vector<char> dst(64, '#');
    LzssCoder coder;
    EXPECT_EQ(coder.Decode(dst.data(), c.length, in), c.ok);
    EXPECT_EQ(std::string(dst.data(), c.decoded.size()), c.decoded);
    // Nothing beyond the decoded bytes was touched.
    EXPECT_EQ(dst[c.decoded.size()], '#');
    if (c.ok) {
      EXPECT_TRUE(diag.lines.empty());
      EXPECT_EQ(in.TellG(), c.input.size()) << "input left just after the sum";
    } else {
      // Each failure writes exactly one diagnostic line.
      ASSERT_EQ(diag.lines.size(), 1u);
      EXPECT_EQ(diag.lines[0], c.diagnostic);
    }
  }
}

TEST(LzssDecodeTest, LengthZeroReadsNothing) {
  CapturingAppFrame diag;
  const unsigned char junk[] = {1, 2, 3};
  QIStrStream in(junk, sizeof junk);
  LzssCoder coder;
  char dst = '#';
  // Zero and negative lengths return true before touching the stream or dst.
  EXPECT_TRUE(coder.Decode(&dst, 0, in));
  EXPECT_TRUE(coder.Decode(&dst, -5, in));
  EXPECT_EQ(in.TellG(), 0u);
  EXPECT_EQ(dst, '#');
  EXPECT_TRUE(diag.lines.empty());
}

// DecodeToStream must give the same bytes as Decode, and Skip must leave the input just after the
// sum while still checking it. The last block stores the sum of "abcdefgi", one more than the real
// data's, so Skip fails with the checksum diagnostic.
TEST(LzssDecodeTest, StreamAndSkipVariantsAgreeWithDecode) {
  for (const DecodeCase& c : DecodeCases()) {
    if (!c.ok) continue;
    SCOPED_TRACE(c.name);
    LzssCoder coder;
    QIStrStream in(c.input.data(), static_cast<uint32_t>(c.input.size()));
    QOStrStream out;
    EXPECT_TRUE(coder.DecodeToStream(out, c.length, in));
    EXPECT_EQ(std::string(out.Data(), out.Length()), c.decoded);

    QIStrStream again(c.input.data(), static_cast<uint32_t>(c.input.size()));
    EXPECT_TRUE(coder.Skip(c.length, again));
    EXPECT_EQ(again.TellG(), c.input.size());
  }
  CapturingAppFrame diag;
  Bytes bad = WithSum({0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, "abcdefgi");
  QIStrStream in(bad.data(), static_cast<uint32_t>(bad.size()));
  LzssCoder coder;
  EXPECT_FALSE(coder.Skip(8, in));
  EXPECT_EQ(diag.lines, std::vector<std::string>{Diag(181, "Checksum")});
}

// An independent reader of the format that also refuses any reference to a
// window position that holds nothing defined yet (4078..4095 before they are
// written): such a stream would decode differently elsewhere.
bool StrictDecode(const std::string& packed, size_t length, std::string& out) {
  unsigned char window[4096];
  bool defined[4096];
  for (int i = 0; i < 4096; ++i) {
    window[i] = ' ';
    defined[i] = i < 4078;
  }
  size_t pos = 0;
  // r is where the next byte goes; it starts at 4078, the first position not yet defined.
  unsigned r = 4078;
  uint32_t sum = 0;
  auto next = [&](int& c) {
    if (pos >= packed.size()) return false;
    c = static_cast<unsigned char>(packed[pos++]);
    return true;
  };
  auto emit = [&](unsigned char c) {
    out.push_back(static_cast<char>(c));
    window[r] = c;
    defined[r] = true;
    r = (r + 1) & 4095;
    sum += c;
  };
  while (out.size() < length) {
    int flags;
    if (!next(flags)) return false;
    for (int bit = 0; bit < 8 && out.size() < length; ++bit) {
      int a, b;
      if (flags & (1 << bit)) {
        if (!next(a)) return false;
        emit(static_cast<unsigned char>(a));
        continue;
      }
      if (!next(a) || !next(b)) return false;
      // The distance is a plus the high nibble of b shifted up 8 bits, subtracted from r modulo
      // 4096. With a = 1, b = 0x0F at r = 4079, the copy starts at 4078 and runs for 15 + 3 = 18
      // bytes.
      unsigned from = (r - (a | (b >> 4) << 8)) & 4095;
      const int n = (b & 15) + 3;
      // A match that would pass length is refused rather than cut, matching the decoder's overflow
      // case.
      if (out.size() + n > length) return false;
      // Source and destination advance together, so a distance shorter than the length reads bytes
      // written by this same copy.
      for (int k = 0; k < n; ++k, from = (from + 1) & 4095) {
        if (!defined[from]) return false;
        emit(window[from]);
      }
    }
  }
  // Exactly four bytes must remain, so bytes trailing after the sum fail too.
  if (packed.size() - pos != 4) return false;
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i)
    stored |= uint32_t(static_cast<unsigned char>(packed[pos + i])) << (8 * i);
  return stored == sum;
}

// Packs data read from a memory stream and returns the output bytes as a string.
std::string Encode(const std::string& data) {
  QIStrStream in(data.data(), static_cast<uint32_t>(data.size()));
  QOStrStream out;
  LzssCoder coder;
  coder.Encode(out, in);
  return std::string(out.Data(), out.Length());
}

// Draws bytes below alphabet from a fixed seed, so calls with the same arguments give the same
// bytes; WindowSizedRepeat depends on this.
std::string RandomBytes(size_t n, uint32_t seed, int alphabet) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() % alphabet);
  return s;
}

// Builds word text from the fixed seed 7, so every call gives the same prefix, cut to exactly n
// bytes.
std::string Text(size_t n) {
  static const char* const words[] = {"the ", "installer ",   "copies ",       "files ", "into ",
                                      "a ",   "destination ", "directory\r\n", "and ",   "logs "};
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < n) s += words[rng() % 10];
  s.resize(n);
  return s;
}

struct RoundTripCase {
  const char* name;
  std::string data;
  double maxRatio;  // packed size / data size must not exceed this
};

TEST(LzssEncodeTest, RoundTripsThroughDecode) {
  std::string mixed;
  // Text, random bytes seeded by the current size, and a 5000-byte run of one value repeat until
  // at least 1 MiB, which is then cut to exactly 1 MiB.
  while (mixed.size() < (1u << 20)) {
    mixed += Text(3000);
    mixed += RandomBytes(2000, static_cast<uint32_t>(mixed.size()), 256);
    mixed += std::string(5000, static_cast<char>(mixed.size() & 0xFF));
  }
  mixed.resize(1u << 20);
  // AllSame's limit follows from 2.125 / 18 ≈ 0.118. Random allows 1.13 because each literal costs
  // 9 bits, 1.125 bytes, plus the sum. WindowSizedRepeat's second half repeats the first at
  // distance 4095, the largest 12 bits hold; the first half alone, as literals, is about 0.56 of
  // the total.
  const std::vector<RoundTripCase> cases = {
      {"OneByte", "Z", 6.0},
      {"ThreeSpaces", "   ", 3.0},
      // The best the format can do: 18 bytes in 2 bytes and a flag bit.
      {"AllSame", std::string(100000, 'a'), 0.119},
      {"LeadingSpaces", std::string(5000, ' ') + "end", 0.12},
      {"Random", RandomBytes(200000, 1, 256), 1.13},
      {"SmallAlphabet", RandomBytes(200000, 2, 4), 0.9},
      {"Text", Text(300000), 0.5},
      {"WindowSizedRepeat", RandomBytes(4095, 3, 256) + RandomBytes(4095, 3, 256), 0.65},
      {"MixedMiB", mixed, 0.6},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string packed = Encode(c.data);
    EXPECT_LE(static_cast<double>(packed.size()), c.maxRatio * static_cast<double>(c.data.size()));

    std::string strict;
    // Passing the strict reader shows the encoder never refers to window positions that are still
    // undefined.
    EXPECT_TRUE(StrictDecode(packed, c.data.size(), strict));
    EXPECT_TRUE(strict == c.data);

    CapturingAppFrame diag;
    std::vector<char> dst(c.data.size());
    QIStrStream in(packed.data(), static_cast<uint32_t>(packed.size()));
    LzssCoder coder;
    ASSERT_TRUE(coder.Decode(dst.data(), static_cast<int32_t>(dst.size()), in));
    EXPECT_TRUE(std::memcmp(dst.data(), c.data.data(), dst.size()) == 0);
    EXPECT_EQ(in.TellG(), packed.size());
    EXPECT_TRUE(diag.lines.empty());
  }
}

TEST(LzssEncodeTest, EmptyInputGivesNoOutput) { EXPECT_EQ(Encode(""), ""); }

TEST(LzssEncodeTest, UsesTheInitialSpaces) {
  // One match item into the initial window: flag 0, two bytes, then the sum.
  const std::string packed = Encode("   ");
  // Seven bytes: one flag byte, one two-byte match and four sum bytes.
  ASSERT_EQ(packed.size(), 7u);
  EXPECT_EQ(packed[0], 0);
  // The low nibble of a match's second byte is the length minus 3.
  EXPECT_EQ(static_cast<unsigned char>(packed[2]) & 0x0F, 0);  // length 3
}

TEST(LzssEncodeTest, EncodesFromTheCurrentPosition) {
  const std::string data = "skip me|" + Text(1000);
  QIStrStream in(data.data(), static_cast<uint32_t>(data.size()));
  // Encode starts at the stream's current position, so the 8-byte prefix must not appear in the
  // output.
  in.SeekG(8u);
  QOStrStream out;
  LzssCoder coder;
  coder.Encode(out, in);
  std::string decoded;
  ASSERT_TRUE(StrictDecode(std::string(out.Data(), out.Length()), 1000, decoded));
  EXPECT_EQ(decoded, data.substr(8));
}

}  // namespace

namespace {

// The buffer decodes on construction; a damaged sum leaves it with size 0 and the single checksum
// diagnostic.
TEST(FileBufferUncompressedTest, HoldsTheDecodedBytesOrNothing) {
  const std::string data = Text(20000);
  const std::string packed = Encode(data);
  {
    QIStrStream in(packed.data(), static_cast<uint32_t>(packed.size()));
    RefPtr<FileBufferUncompressed> buffer(
        new FileBufferUncompressed(static_cast<uint32_t>(data.size()), in));
    ASSERT_EQ(buffer->GetSize(), data.size());
    EXPECT_FALSE(buffer->IsError());
    EXPECT_EQ(std::string(buffer->GetData(), buffer->GetSize()), data);
  }
  {
    CapturingAppFrame diag;
    std::string damaged = packed;
    // The last byte is the top byte of the stored sum, so only the check fails, not the decoding.
    damaged[damaged.size() - 1] ^= 1;
    QIStrStream in(damaged.data(), static_cast<uint32_t>(damaged.size()));
    RefPtr<FileBufferUncompressed> buffer(
        new FileBufferUncompressed(static_cast<uint32_t>(data.size()), in));
    EXPECT_EQ(buffer->GetSize(), 0u);
    EXPECT_EQ(diag.lines, std::vector<std::string>{Diag(181, "Checksum")});
  }
}

}  // namespace
