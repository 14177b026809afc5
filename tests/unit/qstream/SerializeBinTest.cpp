/*
 * Exercises a binary serializer whose Transfer calls either read from an input stream or write to
 * an output stream, so one record Transfer method serves both directions. Integers are four bytes
 * little-endian, strings end with a zero byte, and arrays are a count followed by their elements.
 * Reading is lenient at the end of input: it leaves empty strings and arrays and untouched
 * integers without failing. A count that cannot fit the bytes remaining makes the stream fail and
 * the array empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Package/PackageRecords.h"
#include "QStream/SerializeBin.h"

namespace {

// Turns a list of byte values into a string, so zeros and bytes above 127 can be written inline.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// An input that does not know its size in advance, as an unpacking stream.
class UnsizedStream : public QIStrStream {
 public:
  using QIStrStream::QIStrStream;
  // Reports a total size of 0 while still holding its bytes, so a count cannot be compared with
  // the input's size before the elements are read.
  uint32_t GetTotalSize() override { return 0; }
};

TEST(SerializeBinTest, ReadsThePackageTrailer) {
  // "BANK" and its zero terminator, then a count of 1 and one integer whose four bytes, read low
  // first, give 830765486.
  const std::string bytes = "BANK" + Bytes({0, 0x01, 0, 0, 0, 0xAE, 0x79, 0x84, 0x31});
  QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  SerializeBinStream s(in);
  PackageTrailerRecord trailer;
  trailer.Transfer(s);
  EXPECT_EQ(trailer.magic, "BANK");
  EXPECT_EQ(trailer.sizes, std::vector<int32_t>{830765486});
  EXPECT_FALSE(s.Fail());
  EXPECT_EQ(in.TellG(), bytes.size());
}

TEST(SerializeBinTest, StringEndsAtZeroAtFFOrAtTheEnd) {
  // 0xFF ends a string just as a zero does, and the last string ends with the input itself.
  const std::string bytes = "ab" + Bytes({0xFF}) + "cd" + Bytes({0}) + "ef";
  QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  SerializeBinStream s(in);
  SharedString a, b, c, d("kept?");
  s.TransferString(a);
  s.TransferString(b);
  s.TransferString(c);
  s.TransferString(d);
  EXPECT_EQ(a, "ab");
  EXPECT_EQ(b, "cd");
  EXPECT_EQ(c, "ef");
  EXPECT_TRUE(d.Empty());  // nothing left: an empty string replaces the value
  EXPECT_FALSE(s.Fail());
}

TEST(SerializeBinTest, WritesLittleEndianValuesAndTerminatedStrings) {
  QOStrStream out;
  SerializeBinStream s(out);
  SharedString ab("ab");
  std::string empty;
  int32_t i = -2;
  uint8_t b = 0x7F;
  std::vector<int32_t> values = {1, 0x01020304};
  s.TransferString(ab);
  s.TransferString(empty);
  s.TransferInt(i);
  s.TransferByte(b);
  s.TransferIntArray(values);
  // "ab" and its zero, the empty string as a lone zero, -2 as FE FF FF FF, the byte 7F, then the
  // count 2 and each value low byte first, so 0x01020304 becomes 4 3 2 1.
  EXPECT_EQ(
      std::string(out.Data(), out.Length()),
      Bytes({0x61, 0x62, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x7F, 2, 0, 0, 0, 1, 0, 0, 0, 4, 3, 2, 1}));
}

TEST(SerializeBinTest, RecordsRoundTrip) {
  std::vector<FileListRecord> list(3);
  list[0] = {"Levels\\a.pak.gz", 123456, 1};
  list[1] = {"readme.txt", 0, -1};
  list[2] = {"", 7, 0};
  PackageTrailerRecord trailer{"BANK", {10, 20, 30}};
  QOStrStream out;
  {
    SerializeBinStream s(out);
    s.TransferArray(list);
    trailer.Transfer(s);
  }
  QIStrStream in;
  // The input reads the bytes the output wrote.
  in.SetFrom(out);
  SerializeBinStream s(in);
  std::vector<FileListRecord> readList;
  PackageTrailerRecord readTrailer;
  s.TransferArray(readList);
  readTrailer.Transfer(s);
  ASSERT_EQ(readList.size(), 3u);
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(readList[i].name, list[i].name);
    EXPECT_EQ(readList[i].size, list[i].size);
    EXPECT_EQ(readList[i].volume, list[i].volume);
  }
  EXPECT_EQ(readTrailer.magic, "BANK");
  EXPECT_EQ(readTrailer.sizes, trailer.sizes);
  EXPECT_FALSE(s.Fail());
  // Get returning -1 shows that reading consumed every byte written.
  EXPECT_EQ(in.Get(), -1);
}

TEST(SerializeBinTest, EmptyInputReadsEmptyValuesWithoutFailing) {
  QIStrStream in;
  SerializeBinStream s(in);
  SharedString text("old");
  // Preset contents show that a read replaces what the containers held rather than appending.
  std::vector<int32_t> ints = {5};
  std::vector<FileListRecord> records(2);
  int32_t value = 77;
  s.TransferString(text);
  s.TransferIntArray(ints);
  s.TransferArray(records);
  s.TransferInt(value);
  EXPECT_TRUE(text.Empty());
  EXPECT_TRUE(ints.empty());
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(value, 77);  // an integer that cannot be read keeps its value
  EXPECT_FALSE(s.Fail());
}

TEST(SerializeBinTest, ShortIntegerKeepsItsValue) {
  const std::string bytes = Bytes({1, 2});
  QIStrStream in(bytes.data(), 2);
  SerializeBinStream s(in);
  int32_t value = 77;
  s.TransferInt(value);
  EXPECT_EQ(value, 77);
}

// A count prefix with what follows it, and the expected fail flag and resulting size.
struct CountCase {
  const char* name;
  std::string bytes;
  bool records;  // a file list (6 bytes at least per entry) or an int array
  bool fail;
  size_t size;
};

// Each count is compared with the bytes left after it. IntCountOneTooMany asks for 3 ints with 8
// bytes left, needing 12, and fails. RecordCountTooManyForBytes asks for 3 entries with 14 bytes
// left, under the 18 that three smallest entries need.
TEST(SerializeBinTest, ImpossibleCountsReadAsEmptyAndFail) {
  const std::string entry = "x" + Bytes({0, 1, 0, 0, 0, 2});  // 7 bytes
  const std::vector<CountCase> cases = {
      {"NegativeIntCount", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}), false, true, 0},
      {"HugeIntCount", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}), false, true, 0},
      {"IntCountOneTooMany", Bytes({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), false, true, 0},
      {"IntCountThatFits", Bytes({2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), false, false, 2},
      {"NegativeRecordCount", Bytes({0, 0, 0, 0x80}) + entry, true, true, 0},
      {"HugeRecordCount", Bytes({0x00, 0x00, 0x00, 0x10}) + entry + entry, true, true, 0},
      {"RecordCountTooManyForBytes", Bytes({3, 0, 0, 0}) + entry + entry, true, true, 0},
      {"RecordCountThatFits", Bytes({2, 0, 0, 0}) + entry + entry, true, false, 2},
      // Fits by the smallest entry size although the last one is cut short:
      // the count is used and the missing field keeps its default.
      {"RecordCountPlausibleButCut", Bytes({2, 0, 0, 0}) + entry + "abcd" + Bytes({0, 9}), true,
       false, 2},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    QIStrStream in(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    SerializeBinStream s(in);
    size_t size;
    if (c.records) {
      // Both containers start with one element, so a failed read is seen to clear them.
      std::vector<FileListRecord> list(1);
      s.TransferArray(list);
      size = list.size();
      if (!c.fail && size > 0) {
        EXPECT_EQ(list[0].name, "x");
      }
    } else {
      std::vector<int32_t> ints(1, 9);
      s.TransferIntArray(ints);
      size = ints.size();
    }
    EXPECT_EQ(s.Fail(), c.fail);
    EXPECT_EQ(size, c.size);
  }
}

// Without a known size, the billion count is found false only when the entries run out, and the
// list is then emptied; the int array fails the same way, while a true count reads normally.
TEST(SerializeBinTest, UnsizedInputGrowsOnlyWithWhatItHolds) {
  const std::string entry = "name" + Bytes({0, 5, 0, 0, 0, 3});
  {
    // A count of a billion over two entries: refused once the input runs out.
    const std::string bytes = Bytes({0x00, 0xCA, 0x9A, 0x3B}) + entry + entry;
    UnsizedStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
    SerializeBinStream s(in);
    std::vector<FileListRecord> list;
    s.TransferArray(list);
    EXPECT_TRUE(s.Fail());
    EXPECT_TRUE(list.empty());
  }
  {
    const std::string bytes = Bytes({0x00, 0xCA, 0x9A, 0x3B, 1, 0, 0, 0});
    UnsizedStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
    SerializeBinStream s(in);
    std::vector<int32_t> ints;
    s.TransferIntArray(ints);
    EXPECT_TRUE(s.Fail());
    EXPECT_TRUE(ints.empty());
  }
  {
    const std::string bytes = Bytes({2, 0, 0, 0}) + entry + entry;
    UnsizedStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
    SerializeBinStream s(in);
    std::vector<FileListRecord> list;
    s.TransferArray(list);
    EXPECT_FALSE(s.Fail());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, "name");
    EXPECT_EQ(list[1].size, 5);
    EXPECT_EQ(list[1].volume, 3);
  }
}

}  // namespace
