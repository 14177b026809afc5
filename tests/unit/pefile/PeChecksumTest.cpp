// The PE checksum summed in pieces, as a package is written, against the
// whole file summed at once by an independent reference.
#include <gtest/gtest.h>

#include <string>

#include "PeFile/PeImage.h"
#include "PeTestImages.h"

using pe_test::ReferencePeChecksum;

namespace {

std::string Bytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 7)) & 0xFF);
  return s;
}

uint32_t InChunks(const std::string& file, uint32_t field, size_t chunk) {
  PeChecksum checksum(field);
  for (size_t at = 0; at < file.size(); at += chunk)
    checksum.Update(file.data() + at, std::min(chunk, file.size() - at));
  EXPECT_EQ(checksum.End(), file.size());
  return checksum.Value();
}

TEST(PeChecksum, ChunksOfAnySizeGiveTheWholeFilesSum) {
  const struct {
    size_t size;
    uint32_t field;
  } cases[] = {
      {0, 0xD8},       // empty
      {1, 0xD8},       // one byte, the field behind the end
      {2, 0},          // the field at the start
      {3, 2},          // odd length, the field cut by the end
      {0xD8, 0xD8},    // the field just behind the end
      {0xDA, 0xD8},    // the file ends inside the field
      {0xDD, 0xD8},    // odd length behind the field
      {4097, 0xDC},    // odd length, several pages
      {65536, 0x158},  // even length, many words
  };
  for (const auto& c : cases) {
    const std::string file = Bytes(c.size, static_cast<unsigned>(c.size));
    const uint32_t expected = ReferencePeChecksum(file, c.field);
    EXPECT_EQ(ComputePeChecksum(file, c.field), expected) << c.size;
    for (size_t chunk : {1, 2, 3, 7, 4096, 1 << 20})
      EXPECT_EQ(InChunks(file, c.field, chunk), expected) << c.size << " in chunks of " << chunk;
  }
}

TEST(PeChecksum, SumsOfConsecutivePartsAddUp) {
  const std::string file = Bytes(75, 3);
  const uint32_t field = 34;
  const uint32_t expected = ReferencePeChecksum(file, field);
  // Every split, the field's bytes on either side or cut in two.
  for (size_t split = 0; split <= file.size(); ++split) {
    PeChecksum head(field), tail(field, split);
    head.Update(file.data(), split);
    tail.Update(file.data() + split, file.size() - split);
    ASSERT_TRUE(head.Append(tail)) << split;
    EXPECT_EQ(head.End(), file.size());
    EXPECT_EQ(head.Value(), expected) << split;
  }
  // A part that does not start where the first ends is refused.
  PeChecksum head(field), gap(field, 11);
  head.Update(file.data(), 10);
  gap.Update(file.data() + 11, 5);
  EXPECT_FALSE(head.Append(gap));
  EXPECT_EQ(head.End(), 10u);
}

TEST(PeChecksum, BytesReplacedAfterTheyWereSummedCountAsTheNewOnes) {
  const uint32_t field = 0x20;
  for (size_t offset : {size_t{0}, size_t{1}, size_t{0x1D}, size_t{0x22}, size_t{0x61}}) {
    for (size_t n : {size_t{1}, size_t{2}, size_t{7}}) {
      std::string file = Bytes(0x80, 5);
      PeChecksum checksum(field);
      checksum.Update(file.data(), file.size());
      // Zeros and 0xFF bytes over whatever was there: a count may go down.
      const std::string before = file.substr(offset, n);
      const std::string after(n, offset & 1 ? '\0' : '\xFF');
      file.replace(offset, n, after);
      checksum.Replace(offset, before.data(), after.data(), n);
      EXPECT_EQ(checksum.Value(), ReferencePeChecksum(file, field)) << offset << " " << n;
    }
  }
}

TEST(PeChecksum, ASumPastFourGigabytesFoldsItsCarries) {
  // 0xFFFF words: the plain sum passes 2^32 after 65538 of them, a sum of
  // every other word after twice as many.
  for (size_t size : {size_t{0x40000}, size_t{0x40001}, size_t{0x20005}, size_t{0x50003}}) {
    const std::string ones(size, '\xFF');
    for (size_t chunk : {size_t{65535}, size}) {
      EXPECT_EQ(InChunks(ones, 0x98, chunk), ReferencePeChecksum(ones, 0x98)) << size;
    }
    const std::string zeros(size, '\0');
    EXPECT_EQ(InChunks(zeros, 0x98, 4096), static_cast<uint32_t>(size)) << size;
  }
}

}  // namespace
