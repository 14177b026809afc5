// The package format's records, each read back from what its writer wrote,
// and the rules for names that must stay inside their folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Package/ContainedPath.h"
#include "Package/CrcList.h"
#include "Package/FileListFormat.h"
#include "Package/PackageLayout.h"
#include "Package/PackageTrailer.h"
#include "Package/ScriptLines.h"
#include "QStream/QStream.h"
#include "unit/pefile/PeTestImages.h"

namespace {

// The whole string becomes an in-memory stream, and its size is passed too, so the reader works
// from the end of the file as it would on a real package.
PackageTrailer::Contents ReadTrailer(const std::string& file) {
  QIStrStream in(file.data(), static_cast<uint32_t>(file.size()));
  return PackageTrailer::Read(in, static_cast<int64_t>(file.size()));
}

TEST(PackageTrailer, WrittenTrailerReadsBackWithTheVolumesInFront) {
  const std::string image(100, 'M'), v1(30, '1'), v2(7, '2');
  // The volumes lie between the image and the trailer, in the order their sizes are given.
  const std::string file = image + v1 + v2 + PackageTrailer::Write({30, 7});
  const auto trailer = ReadTrailer(file);
  ASSERT_EQ(trailer.status, PackageTrailer::Status::Found);
  ASSERT_EQ(trailer.volumes.size(), 2u);
  EXPECT_EQ(trailer.volumes[0].start, 100);
  EXPECT_EQ(trailer.volumes[0].size, 30);
  // Starts add up from the image's end: 100, then 100 + 30 = 130; the record begins after both
  // volumes, at 137.
  EXPECT_EQ(trailer.volumes[1].start, 130);
  EXPECT_EQ(trailer.recordOffset, 137);
  EXPECT_EQ(PackageTrailer::Write({}).size(), 13u) << "magic, count and length";
}

TEST(PackageTrailer, AbsentAndDamagedAreToldApart) {
  const std::string good = std::string(10, 'M') + std::string(5, 'v') + PackageTrailer::Write({5});
  std::string badCount = good;
  // Only the count changes; the record still has room for one size, so the count and the record
  // disagree.
  badCount[good.size() - 4 - 8] = 2;  // two sizes claimed, room for one
  std::string belowStart = good;
  // The one volume now claims 100 bytes, though only 10 + 5 lie in front of the trailer.
  belowStart[good.size() - 8] = 100;  // a volume larger than what lies in front
  const struct {
    const char* name;
    std::string bytes;
    PackageTrailer::Status status;
    const char* problem;
  } cases[] = {
      {"a plain executable", std::string(64, 'M'), PackageTrailer::Status::Absent, ""},
      {"too short", "xy", PackageTrailer::Status::Absent, ""},
      {"a count that does not fit", badCount, PackageTrailer::Status::Damaged, "volume count"},
      {"sizes below the start", belowStart, PackageTrailer::Status::Damaged, "volume 1 runs below"},
  };
  for (const auto& c : cases) {
    const auto trailer = ReadTrailer(c.bytes);
    EXPECT_EQ(trailer.status, c.status) << c.name;
    EXPECT_TRUE(trailer.volumes.empty()) << c.name;
    // An empty problem text is found in any string, so for the Absent cases this check always
    // passes and the status alone decides.
    EXPECT_NE(trailer.problem.find(c.problem), std::string::npos)
        << c.name << ": " << trailer.problem;
  }
}

// A signature appends its certificate table behind the trailer (after
// padding to 8 bytes) and points the executable's security slot at it.
TEST(PackageTrailer, FoundInFrontOfASignatureInEveryLayout) {
  const struct {
    const char* name;
    bool is64;
    size_t payload;  // bytes of volume, which decide the padding needed
    bool slotAtEnd;  // the slot points at the end of the file
  } cases[] = {
      {"32-bit, no padding", false, 3, true},  // image, 3, 13-byte record: 8-aligned
      {"32-bit, 7 bytes of padding", false, 4, true},
      {"64-bit, 5 bytes of padding", true, 6, true},
      {"64-bit, a signed stub packed later", true, 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = pe_test::MakeImage(c.is64, {{".text", std::string(16, 'c')}});
    const size_t imageEnd = file.size();
    // The payload size sets how many bytes the alignment to 8 must add behind the trailer.
    file += std::string(c.payload, 'v') + PackageTrailer::Write({static_cast<int32_t>(c.payload)});
    const std::string certificates(200, 'S');
    if (c.slotAtEnd) {
      // Rounds up to a multiple of 8 with zero bytes, e.g. 1021 to 1024, the padding a signature
      // adds before its table.
      file.resize((file.size() + 7) / 8 * 8, '\0');
      // Entry 4 of the data directories is the security slot: its offset is the padded end and its
      // size is the 200 bytes appended next.
      pe_test::Put32(file, pe_test::DataDirectory(c.is64, 4), static_cast<uint32_t>(file.size()));
      pe_test::Put32(file, pe_test::DataDirectory(c.is64, 4) + 4, 200);
      file += certificates;
    } else {
      // The slot names a table inside the image: not a signature of the package.
      pe_test::Put32(file, pe_test::DataDirectory(c.is64, 4), 0x300);
      pe_test::Put32(file, pe_test::DataDirectory(c.is64, 4) + 4, 0x20);
    }
    const auto trailer = ReadTrailer(file);
    ASSERT_EQ(trailer.status, PackageTrailer::Status::Found) << trailer.problem;
    ASSERT_EQ(trailer.volumes.size(), 1u);
    // Neither the padding nor the certificates move the volume: it still starts where the image
    // ended.
    EXPECT_EQ(trailer.volumes[0].start, static_cast<int32_t>(imageEnd));
    EXPECT_EQ(trailer.volumes[0].size, static_cast<int32_t>(c.payload));
    EXPECT_EQ(trailer.signatureSize, c.slotAtEnd ? 200 : 0);
  }
  // Signed, but the padding is more than a signing tool adds: not ours.
  std::string file = pe_test::MakeImage(false, {}) + "vv" + PackageTrailer::Write({2});
  // Rounds up to 8 and then adds 8 more zero bytes, so the gap behind the trailer is larger than
  // alignment needs, and the trailer counts as absent rather than damaged.
  file.resize((file.size() + 7) / 8 * 8 + 8, '\0');
  pe_test::Put32(file, pe_test::DataDirectory(false, 4), static_cast<uint32_t>(file.size()));
  pe_test::Put32(file, pe_test::DataDirectory(false, 4) + 4, 16);
  file += std::string(16, 'S');
  EXPECT_EQ(ReadTrailer(file).status, PackageTrailer::Status::Absent);
}

TEST(FileListFormat, RoundTripAndDamage) {
  // One entry of each volume kind: numbered, resource and loose, the last with an empty name and
  // size 0.
  const std::vector<FileListEntry> entries = {{"Levels\\a.pak.gz", 100, Volume(1)},
                                              {"readme.txt", 7, Volume::Resource()},
                                              {"", 0, Volume::Loose()}};
  const std::string bytes = FileListFormat::Write(entries);
  std::vector<FileListEntry> back;
  ASSERT_TRUE(FileListFormat::Read(bytes.data(), bytes.size(), back));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].name, "Levels\\a.pak.gz");
  EXPECT_EQ(back[0].storedSize, 100u);
  EXPECT_EQ(back[0].volume, Volume(1));
  EXPECT_EQ(back[1].volume, Volume::Resource());
  EXPECT_EQ(back[2].volume, Volume::Loose());
  // Dropping the last 3 bytes damages only the third entry: Read fails but leaves the two complete
  // entries in back.
  EXPECT_FALSE(FileListFormat::Read(bytes.data(), bytes.size() - 3, back)) << "cut short";
  ASSERT_EQ(back.size(), 2u) << "the entries before the damage are kept, and only they";
  EXPECT_EQ(back[1].name, "readme.txt");
  EXPECT_EQ(back[1].storedSize, 7u);
  // The cut falls three characters into the second name, so that name has no end; only the first
  // entry survives.
  const std::string noEnd = bytes.substr(0, bytes.find("readme") + 3);
  EXPECT_FALSE(FileListFormat::Read(noEnd.data(), noEnd.size(), back)) << "a name without its end";
  EXPECT_EQ(back.size(), 1u);
  // The count stands alone with no entries behind it: Read must refuse before reserving room for
  // that many.
  const std::string hugeCount = std::string("\xff\xff\xff\x7f", 4);
  EXPECT_FALSE(FileListFormat::Read(hugeCount.data(), hugeCount.size(), back));
  EXPECT_TRUE(back.empty()) << "a count the bytes cannot back allocates nothing";
}

TEST(CrcList, LinesAsTheInstallerReadsThem) {
  // The second line has no blank and yields no entry, so four lines give three entries.
  const auto entries =
      CrcList::Parse("Data\\a.pak fc891918\r\nno-blank-line\nb.txt 0x1A\nc.txt  ff trailing\n");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Data\\a.pak");
  EXPECT_EQ(entries[0].crc, 0xfc891918u) << "the CR is no digit";
  EXPECT_EQ(entries[1].crc, 0x1Au);
  // The last word "trailing" is no number, so the line splits at its first blank and the checksum
  // comes from ff.
  EXPECT_EQ(entries[2].crc, 0xFFu);
  // FormatLine writes eight lowercase hex digits and ends with CRLF; 0x0000abcd below comes out as
  // 0000abcd and reads back.
  EXPECT_EQ(CrcList::FormatLine("Data\\a.pak", 0xfc891918u), "Data\\a.pak fc891918\r\n");
  const auto back = CrcList::Parse(CrcList::FormatLine("x", 0x0000abcd));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].crc, 0xabcdu);
}

// The packer lists every file, names with blanks too: a line whose last word
// is hexadecimal is split before it; any other at its first blank, as before.
TEST(CrcList, NamesWithBlanksReadBack) {
  const struct {
    std::string line;
    const char* name;
    uint32_t crc;
  } cases[] = {
      {CrcList::FormatLine("Read Me.txt", 0xd1a3u), "Read Me.txt", 0xd1a3u},
      {"Docs\\Read  Me Too.txt 0x1F\r\n", "Docs\\Read  Me Too.txt", 0x1Fu},
      {"a b.txt   ff  \r", "a b.txt", 0xFFu},
      {"c.txt  ff trailing", "c.txt", 0xFFu},  // the last word is no number
      {"d.txt 12 zz 0xq", "d.txt", 0x12u},
  };
  // In "d.txt 12 zz 0xq" the last word is no number, so the name ends at the first blank and 12 is
  // read as the checksum.
  for (const auto& c : cases) {
    CrcListEntry entry;
    ASSERT_TRUE(CrcList::ParseLine(c.line, entry)) << c.line;
    EXPECT_EQ(entry.name, c.name) << c.line;
    EXPECT_EQ(entry.crc, c.crc) << c.line;
  }
}

TEST(ScriptLines, OnlyCrLfEndsALine) {
  // The text splits only at CR LF, giving "A:Game", "F:a\rb\n", an empty third line, and "rest"
  // with no ending.
  const auto lines = ReadScriptLines(std::string("A:Game\r\nF:a\rb\n\r\n\r\nrest"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "A:Game");
  EXPECT_EQ(lines[1].text, "F:a\rb\n") << "a lone CR or LF belongs to the line";
  EXPECT_EQ(lines[2].text, "");
  EXPECT_EQ(lines[2].number, 3) << "empty lines are counted";
  EXPECT_EQ(lines[3].text, "rest");
  EXPECT_FALSE(lines[3].endedByCrLf);
}

// A damaged list's other negative numbers must not pass for loose files
// (which would be looked for beside the package) nor for a bank.
TEST(PackageLayout, VolumeKindsByNumber) {
  const struct {
    int number;
    bool loose, resource, numbered;
  } cases[] = {
      {-1, true, false, false},  {0, false, true, false},   {1, false, false, true},
      {127, false, false, true}, {-5, false, false, false}, {-128, false, false, false},
  };
  // Only -1 is loose, only 0 is the resource, 1 to 127 are numbered, and other negatives are none
  // of these; the list stores even those unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const Volume volume(c.number);
    EXPECT_EQ(volume.IsLoose(), c.loose);
    EXPECT_EQ(volume.IsResource(), c.resource);
    EXPECT_EQ(volume.IsNumbered(), c.numbered);
    std::vector<FileListEntry> back;
    const std::string bytes = FileListFormat::Write({{"a", 1, volume}});
    ASSERT_TRUE(FileListFormat::Read(bytes.data(), bytes.size(), back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].volume.Number(), c.number) << "the list keeps the number as stored";
  }
  // A default Volume is the loose one.
  EXPECT_EQ(Volume(), Volume::Loose());
  EXPECT_NE(Volume::Loose(), Volume::Resource());
}

TEST(PackageLayout, VolumeNamesAndTheGzRule) {
  // Numbers are padded to two digits; larger ones are written in full.
  EXPECT_EQ(PackageLayout::VolumeFileName(1), "setup01.bin");
  EXPECT_EQ(PackageLayout::VolumeFileName(100), "setup100.bin");
  EXPECT_TRUE(PackageLayout::HasGzExtension("Levels\\a.pak.GZ"));
  // Only the name's own ending counts, in any case; a folder named .gz does not count, and .gzip
  // is left alone.
  EXPECT_FALSE(PackageLayout::HasGzExtension("dir.gz\\a.pak"));
  EXPECT_EQ(PackageLayout::StripGzExtension("a.pak.gz"), "a.pak");
  EXPECT_EQ(PackageLayout::StripGzExtension("a.gzip"), "a.gzip");
}

TEST(ContainedPath, NamesThatStayInsideAndNamesThatLeave) {
  const struct {
    std::string name;
    bool contained;
  } cases[] = {
      {"Data\\a.pak", true},
      {"Data/sub/./b.pak", true},
      {"..a\\b..\\c...", true},
      {std::string(255, 'n'), true},
      {"", false},
      {"\\Windows\\x.dll", false},
      {"/etc/passwd", false},
      {"C:\\x.txt", false},
      {"a.txt:stream", false},
      {"..", false},
      {"data\\..\\..\\..\\tmp\\x.txt", false},
      {"a/../../b", false},
      {"a\\b\\..", false},
      {"bell\a.txt", false},
      {std::string("nul\0x", 5), false},
      {std::string(256, 'n'), false},
  };
  // Accepted names may hold "." segments, dots within names and up to 255 characters. A whole ".."
  // segment is refused even in "a\b\..", which would not leave the folder. Roots, drives, colons,
  // control characters, a NUL and 256 characters are refused as well.
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(ContainedPath::IsContained(c.name, &why), c.contained) << c.name;
    // IsContained fills why exactly when it refuses a name.
    EXPECT_EQ(why.empty(), c.contained) << c.name << ": " << why;
  }
}

}  // namespace
