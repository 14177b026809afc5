// The bank reader on banks built byte by byte, so that a fault shared by the
// reader and the writer cannot hide.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "QStream/QBank.h"
#include "Strings/TextUtil.h"
#include "support/TempDir.h"

namespace {

// Builds bank bytes piece by piece.
struct BankBytes {
  // Raw bank bytes in file order; each helper appends and returns *this, so a whole bank is one
  // chained expression.
  std::string bytes;

  // Appends v least significant byte first, so 1 becomes 01 00 00 00; every numeric table field
  // uses this form.
  BankBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  // Appends s and a zero byte, the form of entry names and of property keys and values; Str("") is
  // the lone zero that ends a property list.
  BankBytes& Str(const std::string& s) {
    bytes += s;
    bytes.push_back('\0');
    return *this;
  }
  // Appends bytes with no terminator, used for entry data after the table and for cut-off pieces.
  BankBytes& Raw(const std::string& s) {
    bytes += s;
    return *this;
  }
  // One table record: the zero-terminated name, then five 32-bit fields, so a record takes the
  // name's length + 1 + 20 bytes, 22 for "a".
  BankBytes& Entry(const std::string& name, uint32_t packing, uint32_t unpacked, uint32_t stored,
                   uint32_t timestamp = 0, uint32_t reserved = 0) {
    // On disk the fields run packing, unpacked size, reserved, timestamp, stored size, which is
    // not the parameter order.
    return Str(name).U32(packing).U32(unpacked).U32(reserved).U32(timestamp).U32(stored);
  }
  // Writes only the record; the data goes in later with Raw, after the terminator and in record
  // order, because offsets are given out one after another from the data start.
  BankBytes& Stored(const std::string& name, const std::string& data) {
    return Entry(name, BankPacking::kStored, 0, static_cast<uint32_t>(data.size()));
  }
  // An empty name with zero packing ends the table; the record is 21 bytes, so a bank holding only
  // it starts its data at 21.
  BankBytes& Terminator(uint32_t stored = 0) { return Entry("", 0, 0, stored); }
  // An empty name with the extension packing and a zero timestamp opens the property list; the
  // name/value strings after it end with an empty string, and the table records follow.
  BankBytes& Extension() { return Entry("", BankPacking::kExtension, 0, 0); }
};

// Sizes the string from GetSize, reads from offset 0, then shrinks it to the count Read returns;
// an empty buffer skips the read.
std::string ReadAll(const RefPtr<IFileBuffer>& buffer) {
  std::string out(buffer->GetSize(), '\0');
  if (!out.empty()) out.resize(buffer->Read(&out[0], 0, static_cast<uint32_t>(out.size())));
  return out;
}

std::string ReadEntry(QFBank& bank, const char* name) {
  RefPtr<IFileBuffer> buffer = bank.OpenEntryBuffer(name);
  return buffer ? ReadAll(buffer) : std::string("<none>");
}

// The compressed form of "abcdefgh": a flag byte of eight literals, then the sum.
std::string LzssOfAbcdefgh() {
  // The letters sum to 97 + 98 + ... + 104 = 804, written as four little-endian bytes after the
  // nine packed ones, 13 bytes in all.
  std::string packed =
      "\xFF"
      "abcdefgh";
  uint32_t sum = 0;
  for (char c : std::string("abcdefgh")) sum += static_cast<unsigned char>(c);
  BankBytes b;
  b.U32(sum);
  return packed + b.bytes;
}

// Only the tail of each logged line is compared, never its start.
bool HasLineEndingWith(const CapturingAppFrame& diag, const std::string& tail) {
  for (const std::string& line : diag.lines)
    if (line.size() >= tail.size() &&
        line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      return true;
  return false;
}

class BankTest : public ::testing::Test {
 protected:
  // memory is assigned only after Close, and the new buffer is built from memory's pointer and
  // size, so memory must stay unchanged while the bank is open.
  bool OpenMemory(const std::string& bytes) {
    bank.Close();  // it may still lend the old bytes
    memory = bytes;
    return bank.OpenFromBuffer(
        new FileBufferFromMemory(memory.data(), static_cast<uint32_t>(memory.size())));
  }
  std::string WriteFile(const std::string& bytes) { return dir.Write("bank.bin", bytes); }

  // bank is declared after memory, so it is destroyed first, before the bytes it was opened on;
  // diag gathers the log lines the checks look for.
  TempDir dir;
  CapturingAppFrame diag;
  std::string memory;
  QFBank bank;
};

TEST_F(BankTest, ABankOfOnlyTheTerminatorHasNoEntries) {
  // A terminator-only bank: an absent name gives an empty entry at offset 0, no buffer, and a
  // stream that fails, reads -1 and reports LSNoEntry.
  ASSERT_TRUE(OpenMemory(BankBytes().Terminator().bytes));
  ASSERT_TRUE(bank.LoadHeader());
  EXPECT_EQ(bank.EntryCount(), 0);
  EXPECT_EQ(bank.DataStart(), 21u);
  EXPECT_TRUE(bank.FindEntry("anything").Empty());
  EXPECT_EQ(bank.FindEntry("anything").offset, 0u);
  EXPECT_FALSE(bank.OpenEntryBuffer("anything"));
  QIFStreamB in;
  EXPECT_FALSE(in.Open(bank, "anything"));
  EXPECT_TRUE(in.Fail());
  EXPECT_EQ(in.Get(), -1);
  EXPECT_EQ(in.GetError(), LSNoEntry);
  EXPECT_FALSE(bank.IsDataShort());
}

TEST_F(BankTest, EntriesFollowTheTerminatorBackToBack) {
  const std::string bytes = BankBytes()
                                .Stored("First.txt", "abc")
                                .Stored("dir\\Second.dat", "defgh")
                                .Terminator()
                                .Raw("abcdefgh")
                                .bytes;
  ASSERT_TRUE(OpenMemory(bytes));
  ASSERT_TRUE(bank.LoadHeader());
  // The records take 10 + 20 for "First.txt", 15 + 20 for "dir\Second.dat" and 21 for the
  // terminator, so data starts at 86 and the second entry, after the first's 3 bytes, at 89.
  const uint32_t dataStart = 10 + 20 + 15 + 20 + 21;
  EXPECT_EQ(bank.DataStart(), dataStart);
  EXPECT_EQ(bank.FindEntry("first.txt").offset, dataStart);
  EXPECT_EQ(bank.FindEntry("dir\\second.dat").offset, dataStart + 3);
  EXPECT_EQ(ReadEntry(bank, "first.txt"), "abc");
  EXPECT_EQ(ReadEntry(bank, "dir\\second.dat"), "defgh");
  EXPECT_FALSE(bank.IsDataShort());
}

TEST_F(BankTest, EntryFieldsAreKeptAndTheReservedFieldIgnored) {
  const std::string bytes = BankBytes()
                                .Entry("a", BankPacking::kStored, 77, 2, 123456, 0xDEADBEEF)
                                .Terminator()
                                .Raw("xy")
                                .bytes;
  ASSERT_TRUE(OpenMemory(bytes));
  const BankEntry entry = bank.FindEntry("a");
  EXPECT_EQ(entry.name, "a");
  EXPECT_EQ(entry.packing, BankPacking::kStored);
  EXPECT_EQ(entry.unpackedSize, 77u);
  EXPECT_EQ(entry.timestamp, 123456u);
  EXPECT_EQ(entry.storedSize, 2u);
  // The offset is 2 + 20 for the record plus 21 for the terminator, 43. The unpacked size 77 is
  // kept as written even for a stored entry of 2 bytes.
  EXPECT_EQ(entry.offset, 2u + 20 + 21);
  EXPECT_FALSE(entry.plainFile);
}

TEST_F(BankTest, LookupIgnoresCaseAndNamesAreKeptInLowerCase) {
  // Names are lowered when the table is read and lookups ignore case. A forward slash is not taken
  // for a backslash, and a shorter name does not match as a prefix.
  ASSERT_TRUE(
      OpenMemory(BankBytes().Stored("Data\\MiXeD.Bmp", "1234").Terminator().Raw("1234").bytes));
  for (const char* name : {"data\\mixed.bmp", "DATA\\MIXED.BMP", "Data\\MiXeD.Bmp"}) {
    SCOPED_TRACE(name);
    const BankEntry entry = bank.FindEntry(name);
    EXPECT_EQ(entry.name, "data\\mixed.bmp");
    EXPECT_EQ(ReadEntry(bank, name), "1234");
  }
  EXPECT_TRUE(bank.FindEntry("data/mixed.bmp").Empty());
  EXPECT_TRUE(bank.FindEntry("data\\mixed.bm").Empty());
}

TEST_F(BankTest, ExtensionCarriesPrefixAndProperties) {
  const std::string bytes = BankBytes()
                                .Extension()
                                .Str("PREFIX")
                                .Str("data")
                                .Str("Title")
                                .Str("The Game")
                                .Str("prefix")
                                .Str("other")
                                .Str("")
                                .Stored("a.txt", "hello")
                                .Terminator()
                                .Raw("hello")
                                .bytes;
  // The "PREFIX" key matches without case and its value gains a trailing backslash. Both prefix
  // pairs stay out of Properties, and the later one does not replace the first, so only the title
  // remains, found under any case.
  ASSERT_TRUE(OpenMemory(bytes));
  // The properties are known before the table is read.
  EXPECT_EQ(bank.Prefix(), "data\\");
  EXPECT_EQ(bank.Property("title"), "The Game");
  EXPECT_EQ(bank.Property("TITLE"), "The Game");
  EXPECT_TRUE(bank.Property("prefix").Empty());
  EXPECT_TRUE(bank.Property("missing").Empty());
  ASSERT_EQ(bank.Properties().size(), 1u);
  ASSERT_TRUE(bank.LoadHeader());
  // Data starts right after the terminator: the total size minus the five bytes of "hello".
  EXPECT_EQ(bank.DataStart(), bytes.size() - 5);
  EXPECT_EQ(ReadEntry(bank, "a.txt"), "hello");
}

TEST_F(BankTest, AnEmptyNameThatIsNotTheExtensionEndsTheTable) {
  // Packing "sreV" but a timestamp: a terminator, not an extension.
  const std::string bytes =
      BankBytes().Entry("", BankPacking::kExtension, 0, 0, 1).Stored("a", "x").Terminator().bytes;
  ASSERT_TRUE(OpenMemory(bytes));
  ASSERT_TRUE(bank.LoadHeader());
  EXPECT_EQ(bank.EntryCount(), 0);
  // The table ended at the first record, so the stored "a" after it is never read and data starts
  // at 21.
  EXPECT_EQ(bank.DataStart(), 21u);
}

TEST_F(BankTest, DataShorterThanTheHeaderClaimsStillOpens) {
  // "b" claims 100 bytes but only 7 follow "abc". The bank still opens, logs, marks itself short,
  // and a read gives back what is there.
  const std::string path = WriteFile(
      BankBytes().Stored("a", "abc").Entry("b", 0, 0, 100).Terminator().Raw("abc0123456").bytes);
  ASSERT_TRUE(bank.Open(path.c_str()));
  ASSERT_TRUE(bank.LoadHeader());
  EXPECT_TRUE(diag.Contains("Data file too short '" + path + "'."));
  EXPECT_TRUE(bank.IsDataShort());
  EXPECT_EQ(ReadEntry(bank, "a"), "abc");
  EXPECT_EQ(ReadEntry(bank, "b"), "0123456");
}

TEST_F(BankTest, UnknownPackingMethodReadsAsNone) {
  ASSERT_TRUE(OpenMemory(BankBytes().Entry("a", 0x12345678, 3, 3).Terminator().Raw("abc").bytes));
  // A packing value the bank does not know gives no buffer, and the logged line ends in the
  // unknown compression text.
  EXPECT_FALSE(bank.OpenEntryBuffer("a"));
  EXPECT_TRUE(HasLineEndingWith(diag, ") : Unknown compression manager"));
}

TEST_F(BankTest, CompressedEntriesAreUnpacked) {
  const std::string packed = LzssOfAbcdefgh();
  const auto size = static_cast<uint32_t>(packed.size());
  ASSERT_TRUE(OpenMemory(BankBytes()
                             .Entry("p", BankPacking::kLzss, 8, size)
                             .Stored("s", "tail")
                             .Terminator()
                             .Raw(packed)
                             .Raw("tail")
                             .bytes));
  EXPECT_EQ(ReadEntry(bank, "p"), "abcdefgh");
  EXPECT_EQ(ReadEntry(bank, "s"), "tail");
  // Offset 2 and length 3 count in unpacked bytes, so this part of "abcdefgh" is "cde".
  RefPtr<IFileBuffer> part = bank.OpenEntryBuffer("p", 2, 3);
  ASSERT_TRUE(part);
  EXPECT_EQ(ReadAll(part), "cde");
}

TEST_F(BankTest, DamagedCompressedEntries) {
  std::string badSum = LzssOfAbcdefgh();
  // XOR 1 flips the lowest bit of the sum's top byte: 804 is 24 03 00 00, so the last byte becomes
  // 01.
  badSum.back() ^= 1;
  const std::string good = LzssOfAbcdefgh();
  struct Case {
    const char* what;
    std::string data;
    uint32_t unpacked;
    uint32_t stored;
    std::vector<std::string> lines;
  };
  // The cut case keeps the stored size at 13 while only 6 bytes exist, so a read error is logged
  // before the decoding error. An unpacked size near 4 GiB is refused with the decoding error
  // alone.
  const std::vector<Case> cases = {
      {"wrong sum", badSum, 8, static_cast<uint32_t>(badSum.size()), {"Error decoding p from "}},
      {"cut short",
       good.substr(0, 6),
       8,
       static_cast<uint32_t>(good.size()),
       {"Data file read error (p, ).", "Error decoding p from "}},
      {"impossible size",
       good,
       0xFFFFFFF0u,
       static_cast<uint32_t>(good.size()),
       {"Error decoding p from "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared per case, so each case is checked only against its own log lines.
    diag.Clear();
    ASSERT_TRUE(OpenMemory(BankBytes()
                               .Entry("p", BankPacking::kLzss, c.unpacked, c.stored)
                               .Terminator()
                               .Raw(c.data)
                               .bytes));
    EXPECT_FALSE(bank.OpenEntryBuffer("p"));
    for (const std::string& line : c.lines) EXPECT_TRUE(diag.Contains(line)) << line;
  }
}

TEST_F(BankTest, DuplicateNamesKeepTheLastFields) {
  ASSERT_TRUE(
      OpenMemory(BankBytes().Stored("a", "12").Stored("A", "345").Terminator().Raw("12345").bytes));
  // The table loads lazily: the count is 0 after opening and the first lookup reads the table. "a"
  // and "A" fold into one entry with the later record's size and offset, after the first record's
  // 2 bytes.
  EXPECT_EQ(bank.EntryCount(), 0);  // not loaded yet
  EXPECT_EQ(ReadEntry(bank, "a"), "345");
  EXPECT_EQ(bank.EntryCount(), 1);
}

TEST_F(BankTest, EveryNameOfALargeBankFindsItsOwnEntry) {
  // A volume's table: paths that share most of their bytes with the one
  // before, one given twice in another case, each entry a size of its own.
  BankBytes b;
  std::vector<std::string> names;
  // Folders of 100 files each give names that differ only near their end.
  for (int i = 0; i < 3000; ++i) {
    names.push_back("Data\\Folder_" + std::to_string(i / 100) + "\\file_" + std::to_string(i) +
                    ".dat");
    b.Stored(names.back(), std::string(static_cast<size_t>(i % 7), 'x'));
  }
  // This repeats name 5 in upper case; as the last record it wins with size 8, and the count stays
  // 3000.
  b.Stored("DATA\\FOLDER_0\\FILE_5.DAT", "replaced");
  // 100000 data bytes cover all stored sizes, which add up to about 9000, so no entry is short.
  ASSERT_TRUE(OpenMemory(b.Terminator().Raw(std::string(100000, 'x')).bytes));
  ASSERT_TRUE(bank.LoadHeader());
  EXPECT_EQ(bank.EntryCount(), 3000);
  int wrong = 0;
  for (int i = 0; i < 3000; ++i) {
    const BankEntry entry = bank.FindEntry(names[static_cast<size_t>(i)].c_str());
    const uint32_t size = i == 5 ? 8u : static_cast<uint32_t>(i % 7);
    const std::string lower = names[static_cast<size_t>(i)];
    // An entry counts as wrong if it is missing, has the wrong size, or is not stored as the
    // ASCII-lowered form of its path.
    wrong += entry.Empty() || entry.storedSize != size || !entry.name.EqualsNoCase(lower.c_str()) ||
             entry.name.Str() != LowerAscii(lower);
  }
  EXPECT_EQ(wrong, 0);
  // Names the table does not hold: a folder, a prefix, one character more.
  for (const char* absent : {"Data\\Folder_1", "Data\\Folder_1\\file_10",
                             "data\\folder_1\\file_100.dat2", "", "Data\\Folder_30\\file_3000.dat"})
    EXPECT_TRUE(bank.FindEntry(absent).Empty()) << absent;
  int seen = 0;
  bank.ForEachEntry(
      [&](const BankEntry& entry) { seen += !bank.FindEntry(entry.name.Text()).Empty(); });
  EXPECT_EQ(seen, 3000);
}

TEST_F(BankTest, BucketsGrowByTheSharedRule) {
  struct Case {
    int entries;
    int buckets;
  };
  // The cases sit on both sides of 16 entries per bucket: 240 = 15 × 16 keeps 15 buckets and 241
  // moves to 31; 31 × 16 = 496, so 497 needs 63.
  for (const Case& c : {Case{15, 15}, Case{16, 15}, Case{240, 15}, Case{241, 31}, Case{497, 63}}) {
    SCOPED_TRACE(c.entries);
    BankBytes b;
    // Empty data puts every offset at the data start; only the names matter here.
    for (int i = 0; i < c.entries; ++i) b.Stored("file" + std::to_string(i), "");
    ASSERT_TRUE(OpenMemory(b.Terminator().bytes));
    ASSERT_TRUE(bank.LoadHeader());
    EXPECT_EQ(bank.EntryCount(), c.entries);
    EXPECT_EQ(bank.BucketCount(), c.buckets);
    int capacity = 0;
    for (int i = 0; i < bank.BucketCount(); ++i) capacity += bank.BucketCapacity(i);
    EXPECT_EQ(capacity, c.entries);  // cut to size after loading
    int seen = 0;
    bank.ForEachEntry([&](const BankEntry& entry) {
      ++seen;
      EXPECT_FALSE(bank.FindEntry(entry.name.Text()).Empty());
    });
    EXPECT_EQ(seen, c.entries);
  }
}

TEST_F(BankTest, ForEachEntryGoesBucketByBucket) {
  BankBytes b;
  // The records go in as c, b, a, and the overload taking a plain function and a context pointer
  // hands them back in bucket order.
  for (const char* name : {"c", "b", "a"}) b.Stored(name, "");
  ASSERT_TRUE(OpenMemory(b.Terminator().bytes));
  std::vector<std::string> names;
  bank.ForEachEntry(
      [](const BankEntry& entry, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(entry.name.Str());
      },
      &names);
  // 'a' = 97 lands in bucket 7, 'b' in 8, 'c' in 9 of 15.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(BankTest, OverlongNamesRejectTheBank) {
  const std::string longest(kBankMaxNameLength, 'n');
  // kBankMaxNameLength itself is accepted; one more character is refused.
  const std::string tooLong(kBankMaxNameLength + 1, 'n');
  {
    ASSERT_TRUE(OpenMemory(BankBytes().Stored(longest, "ab").Terminator().Raw("ab").bytes));
    EXPECT_EQ(ReadEntry(bank, longest.c_str()), "ab");
  }
  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
  };
  // A too-long first name makes the open itself fail. After a valid first record or after the
  // extension, the open succeeds and LoadHeader fails instead.
  const std::vector<Case> cases = {
      {"first entry", BankBytes().Stored(tooLong, "ab").Terminator().Raw("ab").bytes, false},
      {"second entry", BankBytes().Stored("a", "").Stored(tooLong + "xyz", "").Terminator().bytes,
       true},
      {"after the extension",
       BankBytes().Extension().Str("").Stored(tooLong, "").Terminator().bytes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    diag.Clear();
    EXPECT_EQ(OpenMemory(c.bytes), c.opens);
    // In every case the bank ends up failed with no entries, not even "a" read before the long
    // name; for a bank opened from memory the name in the message is empty.
    EXPECT_FALSE(bank.LoadHeader());
    EXPECT_TRUE(bank.IsFailed());
    EXPECT_EQ(bank.EntryCount(), 0);
    EXPECT_TRUE(bank.FindEntry("a").Empty());
    EXPECT_TRUE(diag.Contains("Entry name too long in bank ''."));
  }
}

TEST_F(BankTest, DamagedHeadersAreRejected) {
  const std::string whole = BankBytes().Stored("name", "abc").Terminator().Raw("abc").bytes;
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The whole bank is 49 bytes: "name" and its zero take 5, the fields end at 25 and the
  // terminator at 46. So cut 3 falls inside the name, 12 inside the fields, 25 just before the
  // terminator and 30 inside it.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"inside a name", whole.substr(0, 3)},
      {"inside the fields", whole.substr(0, 12)},
      {"no terminator", whole.substr(0, 25)},
      {"inside the terminator", whole.substr(0, 30)},
      {"inside the properties", BankBytes().Extension().Str("prefix").Raw("da").bytes},
      {"properties without end", BankBytes().Extension().Str("a").Str("b").bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    diag.Clear();
    // Only LoadHeader's result and the log are checked for each cut.
    OpenMemory(c.bytes);
    EXPECT_FALSE(bank.LoadHeader());
    EXPECT_TRUE(diag.Contains("Bank header damaged ''."))
        << (diag.lines.empty() ? "" : diag.lines[0]);
    EXPECT_FALSE(bank.OpenEntryBuffer("name"));
  }
}

TEST_F(BankTest, HugeStoredSizesStayInsideTheBank) {
  // Offsets that would wrap 32 bits are held at the end instead.
  ASSERT_TRUE(OpenMemory(BankBytes()
                             .Entry("a", 0, 0, 0xFFFFFFF0u)
                             .Entry("b", 0, 0, 0x20)
                             .Terminator()
                             .Raw("abc")
                             .bytes));
  ASSERT_TRUE(bank.LoadHeader());
  EXPECT_TRUE(bank.IsDataShort());
  EXPECT_EQ(ReadEntry(bank, "a"), "abc");
  // The records take 22 + 22 + 21 bytes, so "a" starts at 65, and 65 + 0xFFFFFFF0 passes 2^32. "b"
  // is held at 0xFFFFFFFF and reads nothing, while "a" gets the 3 bytes present.
  EXPECT_EQ(bank.FindEntry("b").offset, 0xFFFFFFFFu);
  EXPECT_EQ(ReadEntry(bank, "b"), "");
}

TEST_F(BankTest, MissingFileAndUnopenableBuffer) {
  const std::string missing = dir.File("missing.bin");
  // A missing path fails the open and is logged; a buffer that cannot open leaves the bank failed,
  // and LoadHeader refuses in both cases.
  EXPECT_FALSE(bank.Open(missing.c_str()));
  EXPECT_TRUE(diag.Contains("Cannot open file '" + missing + "'"));
  EXPECT_FALSE(bank.LoadHeader());
  EXPECT_FALSE(bank.OpenFromBuffer(new FileBufferError()));
  EXPECT_TRUE(diag.Contains("Error opening bank "));
  EXPECT_TRUE(bank.IsFailed());
  EXPECT_FALSE(bank.LoadHeader());
}

TEST_F(BankTest, ByteRangeOfAFile) {
  const std::string inner =
      BankBytes().Stored("a", "ABC").Stored("b", "DE").Terminator().Raw("ABCDE").bytes;
  const std::string path = WriteFile(std::string(1000, 'x') + inner + "trailing");
  // Opens bytes 1000 up to 1000 plus the inner size, so the leading x's and the trailing text lie
  // outside the bank.
  ASSERT_TRUE(bank.Open(path.c_str(), 1000, static_cast<uint32_t>(inner.size())));
  EXPECT_TRUE(diag.Contains("Load bank " + path));
  EXPECT_EQ(bank.FileName(), path.c_str());
  EXPECT_EQ(bank.Size(), inner.size());
  ASSERT_TRUE(bank.LoadHeader());
  // Offsets count from the range start, not the file start: 22 + 22 + 21 plus the 3 bytes of "a"
  // gives 68 for "b".
  EXPECT_EQ(bank.FindEntry("b").offset, 2u + 20 + 2 + 20 + 21 + 3);
  EXPECT_EQ(ReadEntry(bank, "a"), "ABC");
  EXPECT_EQ(ReadEntry(bank, "b"), "DE");
  EXPECT_FALSE(bank.IsDataShort());
}

TEST_F(BankTest, WholeFileAndReopening) {
  const std::string path = WriteFile(BankBytes().Stored("a", "ABC").Terminator().Raw("ABC").bytes);
  ASSERT_TRUE(bank.Open(path.c_str()));
  EXPECT_EQ(ReadEntry(bank, "a"), "ABC");
  // Close discards the table: LoadHeader fails and lookups find nothing until the same object is
  // opened again.
  bank.Close();
  EXPECT_FALSE(bank.LoadHeader());
  EXPECT_TRUE(bank.FindEntry("a").Empty());
  ASSERT_TRUE(bank.Open(path.c_str()));
  EXPECT_EQ(ReadEntry(bank, "a"), "ABC");
}

TEST_F(BankTest, EntryStreamsReadAndSeek) {
  std::string data;
  // Bytes vary with both i % 26 and (i / 26) % 3, so a read from a wrong offset shows up as a
  // mismatch.
  for (int i = 0; i < 10000; ++i) data.push_back(static_cast<char>('a' + i % 26 + (i / 26) % 3));
  const std::string path = WriteFile(BankBytes()
                                         .Stored("pad", "12345")
                                         .Stored("big", data)
                                         .Terminator()
                                         .Raw("12345")
                                         .Raw(data)
                                         .bytes);
  ASSERT_TRUE(bank.Open(path.c_str()));
  QIFStreamB in;
  // The name is opened in upper case; lookup ignores case.
  ASSERT_TRUE(in.Open(bank, "BIG"));
  EXPECT_EQ(in.GetTotalSize(), data.size());
  EXPECT_EQ(in.Get(), static_cast<unsigned char>(data[0]));
  in.SeekG(9000u);
  std::string got(2000, '\0');
  // From 9000 only 1000 of the 10000 bytes remain, so Read returns 1000 and the stream reaches its
  // end.
  EXPECT_EQ(in.Read(&got[0], 2000), 1000);
  EXPECT_EQ(got.substr(0, 1000), data.substr(9000));
  EXPECT_TRUE(in.Eof());
  // Seeking after the end is reached still works, and these three bytes straddle offset 8192.
  in.SeekG(8191u);
  got.assign(3, '\0');
  EXPECT_EQ(in.Read(&got[0], 3), 3);
  EXPECT_EQ(got, data.substr(8191, 3));

  QIFStreamB part;
  // A stream over bytes 100 to 149 of the entry reports 50 as its total size and starts at
  // data[100].
  ASSERT_TRUE(part.Open(bank, "big", 100, 50));
  EXPECT_EQ(part.GetTotalSize(), 50u);
  EXPECT_EQ(part.Get(), static_cast<unsigned char>(data[100]));

  // The entry stream holds its own reference to the bank's data.
  bank.Close();
  in.SeekG(0u);
  got.assign(5, '\0');
  EXPECT_EQ(in.Read(&got[0], 5), 5);
  EXPECT_EQ(got, data.substr(0, 5));
}

TEST_F(BankTest, CompressedEntryStreamsSeek) {
  const std::string packed = LzssOfAbcdefgh();
  ASSERT_TRUE(
      OpenMemory(BankBytes()
                     .Entry("p", BankPacking::kLzss, 8, static_cast<uint32_t>(packed.size()))
                     .Terminator()
                     .Raw(packed)
                     .bytes));
  QIFStreamB in;
  ASSERT_TRUE(in.Open(bank, "p"));
  in.SeekG(5u);
  EXPECT_EQ(in.Get(), 'f');
  // Origin 2 counts from the end: 8 - 8 = 0, the first unpacked byte.
  in.SeekG(-8, 2);
  EXPECT_EQ(in.Get(), 'a');
}

// --- enciphered banks ------------------------------------------------------

// Adds 1 to every byte: enough to tell decoded from stored bytes.
class ShiftDecoder : public IBankDecoder {
 public:
  // Pulls exactly plainLength bytes from source and fails if they run out; adding 1 undoes
  // Shifted.
  bool Decode(void* dst, uint32_t plainLength, QIStream& source) override {
    auto* out = static_cast<unsigned char*>(dst);
    for (uint32_t i = 0; i < plainLength; ++i) {
      const int32_t c = source.Get();
      if (c < 0) return false;
      out[i] = static_cast<unsigned char>(c + 1);
    }
    return true;
  }
};

RefPtr<IBankDecoder> MakeShiftDecoder() { return new ShiftDecoder(); }

// Subtracts 1 from each byte, so ShiftDecoder gives back the original bytes.
std::string Shifted(std::string s) {
  for (char& c : s) c = static_cast<char>(c - 1);
  return s;
}

class RegisteredShift {
 public:
  // Registers the decoder under "shift" for the object's lifetime and removes it on destruction,
  // so the name is not left registered for later tests.
  RegisteredShift() { RegisterEncryption("shift", MakeShiftDecoder); }
  ~RegisteredShift() { UnregisterEncryption("shift"); }
};

TEST_F(BankTest, EncipheredEntryWithoutADecoderReadsAsNone) {
  ASSERT_TRUE(OpenMemory(
      BankBytes().Entry("secret", BankPacking::kEnciphered, 3, 3).Terminator().Raw("abc").bytes));
  // With no decoder for the entry, both the buffer and the stream fail, and the log names the
  // encryption and the entry.
  EXPECT_FALSE(bank.OpenEntryBuffer("secret"));
  EXPECT_TRUE(diag.Contains("Unknown encryption "));
  EXPECT_TRUE(diag.Contains("Error decoding secret from "));
  QIFStreamB in;
  EXPECT_FALSE(in.Open(bank, "secret"));
  EXPECT_EQ(in.Get(), -1);
}

TEST_F(BankTest, EncipheredEntryAndTableWithARegisteredDecoder) {
  RegisteredShift shift;
  // A second registration that differs only in case is refused, so names compare without case; the
  // expected text is matched exactly as logged.
  EXPECT_FALSE(RegisterEncryption("SHIFT", MakeShiftDecoder));
  EXPECT_TRUE(diag.Contains("Ecryption SHIFT already registered"));

  // The table itself is stored enciphered. After the encryption property come its plain and stored
  // lengths as 32-bit values, then the shifted table. The entry data follows: "secret" shifted,
  // "plain" as is.
  const std::string table = BankBytes()
                                .Entry("secret", BankPacking::kEnciphered, 5, 5)
                                .Stored("plain", "xy")
                                .Terminator()
                                .bytes;
  const std::string stored = Shifted(table);
  const std::string bytes = BankBytes()
                                .Extension()
                                .Str("encryption")
                                .Str("shift")
                                .Str("")
                                .U32(static_cast<uint32_t>(table.size()))
                                .U32(static_cast<uint32_t>(stored.size()))
                                .Raw(stored)
                                .Raw(Shifted("hello"))
                                .Raw("xy")
                                .bytes;
  ASSERT_TRUE(OpenMemory(bytes));
  ASSERT_TRUE(bank.LoadHeader());
  // Data starts after the stored table, 7 bytes before the end: 5 for "secret" and 2 for "plain".
  EXPECT_EQ(bank.DataStart(), bytes.size() - 7);
  EXPECT_EQ(ReadEntry(bank, "secret"), "hello");
  EXPECT_EQ(ReadEntry(bank, "plain"), "xy");
}

TEST_F(BankTest, EncipheredTableOfAnUnknownEncryptionHasNoEntries) {
  const std::string bytes = BankBytes()
                                .Extension()
                                .Str("encryption")
                                .Str("nobody")
                                .Str("")
                                .U32(21)
                                .U32(21)
                                .Raw(std::string(21, '\0'))
                                .bytes;
  ASSERT_TRUE(OpenMemory(bytes));
  // An unknown encryption for the table is logged, but LoadHeader still succeeds with an empty
  // table.
  ASSERT_TRUE(bank.LoadHeader());
  EXPECT_EQ(bank.EntryCount(), 0);
  EXPECT_TRUE(diag.Contains("Unknown encryption nobody"));
}

TEST_F(BankTest, EncipheredTableLengthsAreChecked) {
  RegisteredShift shift;
  // Each stored length is larger than the 21 bytes that follow, from one byte over up to 2^31, and
  // each is reported as a damaged header.
  for (uint32_t stored : {22u, 0x7FFFFFFFu, 0x80000000u}) {
    SCOPED_TRACE(stored);
    diag.Clear();
    const std::string bytes = BankBytes()
                                  .Extension()
                                  .Str("encryption")
                                  .Str("shift")
                                  .Str("")
                                  .U32(21)
                                  .U32(stored)
                                  .Raw(std::string(21, '\xFF'))
                                  .bytes;
    ASSERT_TRUE(OpenMemory(bytes));
    EXPECT_FALSE(bank.LoadHeader());
    EXPECT_TRUE(diag.Contains("Bank header damaged ''."));
  }
}

// --- loose files below the prefix ---------------------------------------------

class WorkingDirectory {
 public:
  // Changes the process's working directory and restores the previous one on destruction; the
  // loose-file cases depend on it because their prefixes are relative paths.
  explicit WorkingDirectory(const std::string& path) : previous_(FileOps::CurrentDirectory()) {
    FileOps::ChangeDirectory(path);
  }
  ~WorkingDirectory() { FileOps::ChangeDirectory(previous_); }

 private:
  std::string previous_;
};

TEST_F(BankTest, LooseFilesBelowThePrefixReplaceEntries) {
  dir.Write("loose/sub/a.txt", "loose bytes");
  dir.Write("loose/other.txt", "not in the bank");
  const std::string bytes = BankBytes()
                                .Extension()
                                .Str("prefix")
                                .Str("loose")
                                .Str("")
                                .Stored("sub\\A.txt", "bank")
                                .Stored("b.txt", "keep")
                                .Terminator()
                                .Raw("bankkeep")
                                .bytes;
  WorkingDirectory cwd(dir.Path());
  ASSERT_TRUE(OpenMemory(bytes));
  ASSERT_TRUE(bank.LoadHeader());
  // The entry name, lowered to "sub\a.txt", is looked up under the prefix as loose/sub/a.txt. Once
  // found, the entry is marked plainFile and read from disk. "b.txt" has no loose copy and
  // other.txt has no entry, so neither changes anything.
  EXPECT_TRUE(diag.Contains("Plain file version of sub\\a.txt used"));
  EXPECT_TRUE(bank.FindEntry("sub\\a.txt").plainFile);
  EXPECT_FALSE(bank.FindEntry("b.txt").plainFile);
  EXPECT_EQ(ReadEntry(bank, "sub\\a.txt"), "loose bytes");
  // Offset 6 of the 11 loose bytes leaves 5, so asking for 100 gives "bytes".
  RefPtr<IFileBuffer> part = bank.OpenEntryBuffer("sub\\a.txt", 6, 100);
  ASSERT_TRUE(part);
  EXPECT_EQ(ReadAll(part), "bytes");
  EXPECT_EQ(ReadEntry(bank, "b.txt"), "keep");
}

TEST_F(BankTest, APrefixLeadingOutsideIsNotSearched) {
  dir.Write("outside/a.txt", "outside");
  dir.Write("work/keep.txt", "");
  const std::string bytes = BankBytes()
                                .Extension()
                                .Str("prefix")
                                .Str("..\\outside")
                                .Str("")
                                .Stored("a.txt", "bank")
                                .Terminator()
                                .Raw("bank")
                                .bytes;
  WorkingDirectory cwd(dir.File("work"));
  ASSERT_TRUE(OpenMemory(bytes));
  // The prefix keeps its ".." and gains a trailing backslash, yet nothing is read through it: the
  // entry comes from the bank and plainFile stays false.
  EXPECT_EQ(bank.Prefix(), "..\\outside\\");
  EXPECT_EQ(ReadEntry(bank, "a.txt"), "bank");
  EXPECT_FALSE(bank.FindEntry("a.txt").plainFile);
}

TEST(BankPathTest, SafePaths) {
  struct Case {
    const char* path;
    bool safe;
  };
  // Refused: empty paths, any ".." part with either separator, leading slashes, drive letters with
  // or without a backslash, a "." part, and a part of dots ending in a blank. Dots inside a name
  // or at its start are allowed.
  const Case cases[] = {
      {"a.txt", true}, {"data\\sub\\a.txt", true}, {"a..b", true},          {".hidden", true},
      {"", false},     {"..\\evil", false},        {"a\\..\\..\\b", false}, {"a/../b", false},
      {"..", false},   {"\\abs", false},           {"/abs", false},         {"c:\\x", false},
      {"c:x", false},  {"a\\... \\b", false},      {"a\\.\\b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeBankPath(c.path), c.safe) << c.path;
}

}  // namespace
