// Files stored in pieces over several volumes: the piece list read back from
// what its writer wrote, the lists a reader must refuse, and the stream that
// reads the pieces' byte ranges one after the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Package/SpannedFile.h"
#include "support/TempDir.h"

namespace {

TEST(SpannedFile, PieceListReadsBackWithSizesPast4GiB) {
  SpannedFile::Layout layout;
  // Each piece is {volume, size}. Every size fits in 32 bits, but their sum does not, so the total
  // must be read back at full width.
  layout.pieces = {{1, 0xFFFFFFF0u}, {2, 0xFFFFFFF0u}, {3, 0x20}};
  layout.total = 2ull * 0xFFFFFFF0u + 0x20;  // 8 GiB: more than 32 bits hold
  const std::string bytes = SpannedFile::Write(layout);
  // The written form is a fixed header followed by one fixed-size record per piece, so three
  // pieces take kHeaderSize + 3 * kPieceSize bytes.
  EXPECT_EQ(bytes.size(), SpannedFile::kHeaderSize + 3 * SpannedFile::kPieceSize);
  SpannedFile::Layout read;
  std::string problem;
  ASSERT_TRUE(SpannedFile::Read(bytes, read, problem)) << problem;
  EXPECT_EQ(read.total, layout.total);
  ASSERT_EQ(read.pieces.size(), 3u);
  // A middle piece is checked so that the volume and size of an entry other than the first also
  // survive the round trip.
  EXPECT_EQ(read.pieces[1].volume, 2);
  EXPECT_EQ(read.pieces[1].size, 0xFFFFFFF0u);
  EXPECT_EQ(read.pieces[2].size, 0x20u);
}

TEST(SpannedFile, ListsThatDoNotAddUpAreRefused) {
  SpannedFile::Layout good;
  good.pieces = {{4, 100}, {5, 50}};
  good.total = 150;
  const std::string bytes = SpannedFile::Write(good);
  // Copies the valid bytes and overwrites a single byte. The cases rely on byte 0 holding the
  // version, byte 4 a byte of the total that makes it read 151, byte 12 the count, and offset
  // kHeaderSize the first piece's volume.
  auto with = [&](size_t at, char value) {
    std::string changed = bytes;
    changed[at] = value;
    return changed;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"a later version", with(0, 2), "version 2"},
      {"a total the pieces do not hold", with(4, static_cast<char>(151)), "the list says 151"},
      {"a count past the bytes", with(12, 3), "count 3"},
      {"no pieces", SpannedFile::Write({0, {}}), "count 0"},
      {"a piece in volume 0", with(SpannedFile::kHeaderSize, 0), "volume 0"},
      {"cut short", bytes.substr(0, bytes.size() - 1), "does not fit"},
      {"cut inside the header", bytes.substr(0, 10), "cut short"},
  };
  // Every case must be refused. Its problem text only has to contain the case's phrase, so
  // messages may carry more words.
  for (const Case& c : cases) {
    SpannedFile::Layout read;
    std::string problem;
    EXPECT_FALSE(SpannedFile::Read(c.bytes, read, problem)) << c.what;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
  }
}

TEST(SpannedFile, PieceNamesCannotBeAFilesName) {
  // The piece name is the file's name, then '|', then the volume number.
  EXPECT_EQ(SpannedFile::PieceName("data\\big.pak.gz", 3), "data\\big.pak.gz|3");
  struct Case {
    const char* name;
    bool piece;
  } cases[] = {{"data\\big.pak|1", true},
               {"a|127", true},
               {"data\\big.pak", false},
               {"a|", false},
               {"a|1x", false},
               {"a|b\\c", false},
               {"|12", true},
               {"a|1|2", true}};
  // From these cases, a name ending in '|' or with non-digits after it is not a piece. A name with
  // nothing before the '|' or with two '|' still is.
  for (const Case& c : cases) EXPECT_EQ(SpannedFile::IsPieceName(c.name), c.piece) << c.name;
}

class RangeChainStreamTest : public ::testing::Test {
 protected:
  // Drains the stream through a fixed buffer until Read returns 0 or less and returns everything
  // delivered. failed is set only when the stream reports Fail with an actual error, so an
  // ordinary end of data counts as success.
  std::string ReadAll(std::vector<StoredRange> ranges, bool& failed) {
    RangeChainStream in(std::move(ranges));
    std::string out;
    std::vector<char> chunk(100000);  // not a multiple of the block: reads cross blocks
    // A return of 0 ends the loop, and so does a negative one, so a read error stops draining
    // without appending anything.
    for (int32_t n; (n = in.Read(chunk.data(), static_cast<int32_t>(chunk.size()))) > 0;)
      out.append(chunk.data(), static_cast<size_t>(n));
    failed = in.Fail() && in.GetError() != LSNoError;
    return out;
  }
  TempDir temp;
};

TEST_F(RangeChainStreamTest, RangesOfSeveralFilesReadAsOneStream) {
  std::string a(RangeChainStream::kBlockSize + 1000, 'a');
  // A digit every seventh byte makes a shifted, dropped or repeated block show up as a mismatch
  // instead of matching an identical run of 'a'.
  for (size_t i = 0; i < a.size(); i += 7) a[i] = static_cast<char>('0' + i % 10);
  // "head" and "tail" surround a, so the range starting at offset 4 with a's length must skip
  // both.
  const std::string pathA = temp.Write("setup01.bin", "head" + a + "tail");
  const std::string pathB = temp.Write("setup02.bin", "xxBBBByy");
  bool failed = false;
  const std::string read =
      ReadAll({{pathA, 4, static_cast<uint32_t>(a.size())}, {pathB, 0, 0}, {pathB, 2, 4}}, failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(read, a + "BBBB");
}

TEST_F(RangeChainStreamTest, AMissingOrShortVolumeIsAReadError) {
  const std::string path = temp.Write("setup01.bin", "0123456789");
  struct Case {
    const char* what;
    std::vector<StoredRange> ranges;
    std::string delivered;
  } cases[] = {
      {"a missing file", {{path, 0, 4}, {temp.File("setup02.bin"), 0, 4}}, "0123"},
      {"a range past the end", {{path, 6, 8}}, ""},
  };
  for (const Case& c : cases) {
    bool failed = false;
    const std::string read = ReadAll(c.ranges, failed);
    EXPECT_TRUE(failed) << c.what;
    // delivered is only an upper bound: the stream may hand over fewer bytes before failing. For
    // example, in the second case the file holds 10 bytes, so the range 6..14 runs 4 bytes past
    // the end, and none of it has to reach the caller.
    EXPECT_LE(read.size(), c.delivered.size()) << c.what;
  }
}

}  // namespace
