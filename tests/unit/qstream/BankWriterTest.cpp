// The bank writer, proven by reading its banks back with the reader.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/AppFrame.h"
#include "FileTestSupport.h"
#include "QStream/BankWriter.h"
#include "QStream/QBank.h"
#include "QStream/QFileStream.h"
#include "support/TempDir.h"

namespace {

using Packing = BankWriter::Packing;

std::string ReadEntry(QFBank& bank, const char* name) {
  QIFStreamB in;
  if (!in.Open(bank, name)) return "<none>";
  std::string out(in.GetTotalSize(), '\0');
  // An empty entry skips Read entirely and comes back as "".
  if (!out.empty())
    out.resize(static_cast<size_t>(in.Read(&out[0], static_cast<int32_t>(out.size()))));
  return out;
}

// Text that compresses: repeated words with some variation.
std::string Compressible(size_t n) {
  std::string s;
  const char* words[] = {"bank ", "entry ", "window ", "match ", "literal\n"};
  // The word index is (i*7 + i/13) % 5. For i = 0, 1, 2 it gives 0, 2, 4 ("bank ", "window ",
  // "literal\n"). From i = 13 the i/13 term shifts the cycle by one, so the repeats vary. The loop
  // stops once n is reached, and resize trims the last word.
  for (size_t i = 0; s.size() < n; ++i) s += words[(i * 7 + i / 13) % 5];
  s.resize(n);
  return s;
}

class BankWriterTest : public ::testing::Test {
 protected:
  // The bytes are copied into the member first because the buffer handed to the bank points into
  // memory's storage. memory must stay unchanged while that bank is open.
  bool OpenMemory(QFBank& bank, const std::string& bytes) {
    memory = bytes;
    return bank.OpenFromBuffer(
        new FileBufferFromMemory(memory.data(), static_cast<uint32_t>(memory.size())));
  }
  TempDir dir;
  CapturingAppFrame diag;
  std::string memory;
};

TEST_F(BankWriterTest, StoredAndCompressedEntriesReadBack) {
  const std::string text = Compressible(50000);
  const std::string noise = PatternBytes(20000);
  struct Case {
    const char* name;
    std::string bytes;
    Packing packing;
  };
  // The cases cover empty, one-byte, compressible and patterned payloads under both packings.
  // Names differ in case and separators across cases.
  const std::vector<Case> cases = {
      {"empty.txt", "", Packing::Stored},
      {"empty.lz", "", Packing::Lzss},
      {"Data\\Text.txt", text, Packing::Stored},
      {"data\\text.lz", text, Packing::Lzss},
      {"noise.bin", noise, Packing::Stored},
      {"noise.lz", noise, Packing::Lzss},
      {"one.lz", "x", Packing::Lzss},
  };
  BankWriter writer;
  // Each case gets its own stamp, 1000 through 1006, so a swapped entry would show as a wrong
  // timestamp.
  uint32_t stamp = 1000;
  for (const Case& c : cases)
    ASSERT_TRUE(writer.AddData(c.name, c.bytes, c.packing, stamp++)) << writer.Error();
  std::string bytes;
  ASSERT_TRUE(writer.WriteToMemory(bytes)) << writer.Error();

  QFBank bank;
  ASSERT_TRUE(OpenMemory(bank, bytes));
  ASSERT_TRUE(bank.LoadHeader());
  EXPECT_EQ(bank.EntryCount(), static_cast<int>(cases.size()));
  EXPECT_FALSE(bank.IsDataShort());
  // Entries must start at DataStart and follow one another in the order added. The expected offset
  // grows by each entry's storedSize.
  uint32_t expectedOffset = bank.DataStart();
  stamp = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BankEntry entry = bank.FindEntry(c.name);
    ASSERT_FALSE(entry.Empty());
    EXPECT_EQ(entry.packing,
              c.packing == Packing::Lzss ? BankPacking::kLzss : BankPacking::kStored);
    EXPECT_EQ(entry.offset, expectedOffset);  // in the order added, back to back
    EXPECT_EQ(entry.timestamp, stamp++);
    // An LZSS entry is checked by its unpacked size, because its stored size is the compressed
    // one.
    if (c.packing == Packing::Lzss)
      EXPECT_EQ(entry.unpackedSize, c.bytes.size());
    else
      EXPECT_EQ(entry.storedSize, c.bytes.size());
    EXPECT_EQ(ReadEntry(bank, c.name), c.bytes);
    expectedOffset += entry.storedSize;
  }
  // The last entry ends exactly at the end of the output, so nothing follows the data.
  EXPECT_EQ(expectedOffset, bytes.size());
  // The 50000-byte text must pack to under 25000 bytes.
  EXPECT_LT(bank.FindEntry("data\\text.lz").storedSize, text.size() / 2);
}

TEST_F(BankWriterTest, PropertiesAndPrefixGoIntoTheExtension) {
  BankWriter writer;
  // Property names match without regard to case: "title" replaces "Title" and is read back as
  // "TITLE". An empty value leaves no property, and "Encryption" is refused with an error.
  ASSERT_TRUE(writer.SetProperty("Title", "first"));
  ASSERT_TRUE(writer.SetProperty("title", "second"));
  ASSERT_TRUE(writer.SetPrefix("data\\"));
  ASSERT_TRUE(writer.SetProperty("empty", ""));
  EXPECT_FALSE(writer.SetProperty("Encryption", "x"));
  EXPECT_FALSE(writer.Error().empty());
  ASSERT_TRUE(writer.AddData("a", "abc"));
  std::string bytes;
  ASSERT_TRUE(writer.WriteToMemory(bytes));

  QFBank bank;
  ASSERT_TRUE(OpenMemory(bank, bytes));
  EXPECT_EQ(bank.Prefix(), "data\\");
  EXPECT_EQ(bank.Property("TITLE"), "second");
  EXPECT_TRUE(bank.Property("empty").Empty());
  EXPECT_EQ(bank.Properties().size(), 2u);
  EXPECT_TRUE(bank.Property("encryption").Empty());
  EXPECT_EQ(ReadEntry(bank, "a"), "abc");
}

TEST_F(BankWriterTest, BadNamesAreRefused) {
  BankWriter writer;
  ASSERT_TRUE(writer.AddData("Dir/File.txt", "x"));
  // Refused names cover empty, one over the length limit, parent steps, a drive, a leading
  // backslash, and a case-only duplicate of "Dir/File.txt".
  const std::vector<std::string> refused = {
      "",
      std::string(kBankMaxNameLength + 1, 'n'),
      "..\\evil",
      "a\\..\\..\\b",
      "c:\\x",
      "\\abs",
      "DIR\\FILE.TXT",
  };
  for (const std::string& name : refused) {
    EXPECT_FALSE(writer.AddData(name.c_str(), "y")) << name;
    EXPECT_FALSE(writer.Error().empty());
  }
  // A name of exactly kBankMaxNameLength is accepted, so the count is the first entry plus this
  // one.
  EXPECT_TRUE(writer.AddData(std::string(kBankMaxNameLength, 'n').c_str(), "z"));
  EXPECT_EQ(writer.EntryCount(), 2u);
  std::string bytes;
  ASSERT_TRUE(writer.WriteToMemory(bytes));
  QFBank bank;
  ASSERT_TRUE(OpenMemory(bank, bytes));
  // The entry added as "Dir/File.txt" is found under lower case with a backslash.
  EXPECT_EQ(ReadEntry(bank, "dir\\file.txt"), "x");
}

TEST_F(BankWriterTest, FilesGiveTheirBytesAndTimestamps) {
  const std::string a = dir.Write("a.txt", Compressible(30000));
  const std::string b = dir.Write("sub/b.bin", PatternBytes(9000));
  BankWriter writer;
  ASSERT_TRUE(writer.AddFile("a.txt", a.c_str(), Packing::Lzss));
  ASSERT_TRUE(writer.AddFile("sub\\b.bin", b.c_str()));
  // A missing source file is refused at AddFile rather than at write time.
  EXPECT_FALSE(writer.AddFile("missing", dir.File("missing").c_str()));
  const std::string bankPath = dir.File("out.bank");
  ASSERT_TRUE(writer.WriteFile(bankPath.c_str())) << writer.Error();

  QFBank bank;
  ASSERT_TRUE(bank.Open(bankPath.c_str()));
  EXPECT_EQ(ReadEntry(bank, "a.txt"), Compressible(30000));
  EXPECT_EQ(ReadEntry(bank, "sub\\b.bin"), PatternBytes(9000));
  EXPECT_EQ(bank.FindEntry("a.txt").timestamp, FileTimestamp(a.c_str()));
  // A file added without a packing still gets a nonzero timestamp.
  EXPECT_NE(bank.FindEntry("sub\\b.bin").timestamp, 0u);
}

TEST_F(BankWriterTest, AFileThatVanishesFailsTheWriteAndLeavesNoBank) {
  const std::string a = dir.Write("a.txt", "abc");
  BankWriter writer;
  ASSERT_TRUE(writer.AddFile("a.txt", a.c_str()));
  // Deleting the source after AddFile makes WriteFile fail, so the file's bytes are read only when
  // the bank is written. The error names the entry, and no bank file is left behind.
  ASSERT_TRUE(DeleteFile(a.c_str()));
  const std::string bankPath = dir.File("out.bank");
  EXPECT_FALSE(writer.WriteFile(bankPath.c_str()));
  EXPECT_NE(writer.Error().find("a.txt"), std::string::npos);
  EXPECT_FALSE(FileExists(bankPath.c_str()));
}

// Two writers given the same calls must yield byte-identical output.
TEST_F(BankWriterTest, OutputIsTheSameForTheSameInput) {
  auto make = [](std::string& out) {
    BankWriter writer;
    writer.SetPrefix("p");
    writer.AddData("b", Compressible(5000), Packing::Lzss, 7);
    writer.AddData("a", "plain", Packing::Stored, 8);
    return writer.WriteToMemory(out);
  };
  std::string one, two;
  ASSERT_TRUE(make(one));
  ASSERT_TRUE(make(two));
  EXPECT_EQ(one, two);
}

TEST_F(BankWriterTest, ABankWrittenBehindOtherBytesOpensAsARange) {
  QOStrStream out;
  out.WriteText("executable image");
  const uint32_t start = out.TellP();
  BankWriter writer;
  ASSERT_TRUE(writer.AddData("x", "payload"));
  ASSERT_TRUE(writer.Write(out));
  // The range covers only the bank's bytes. The "trailer" appended after it lies outside the range
  // and must not disturb the reader.
  const uint32_t size = out.TellP() - start;
  const std::string path =
      dir.Write("package.exe", std::string(out.Data(), out.Length()) + "trailer");

  QFBank bank;
  ASSERT_TRUE(bank.Open(path.c_str(), start, size));
  EXPECT_EQ(bank.FindEntry("x").offset, 2u + 20 + 21);
  EXPECT_EQ(ReadEntry(bank, "x"), "payload");
  EXPECT_FALSE(bank.IsDataShort());
}

TEST_F(BankWriterTest, AnEmptyBankHasOnlyTheTerminator) {
  BankWriter writer;
  std::string bytes;
  ASSERT_TRUE(writer.WriteToMemory(bytes));
  // With no entries and no properties, the output is exactly these 21 zero bytes.
  EXPECT_EQ(bytes, std::string(21, '\0'));
}

}  // namespace
