// The version resource: its layout as Windows reads it, its strings in
// UTF-16, and its place among an executable's resources.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

#include "PeFile/PeImage.h"
#include "PeFile/PeResourceWriter.h"
#include "PeFile/PeVersionInfo.h"
#include "PeTestImages.h"
#include "support/TempDir.h"

using namespace pe_test;

namespace {

// Covers a two-byte UTF-8 character, one needing a UTF-16 surrogate pair and an empty value; the
// short version texts leave their missing parts zero.
PeVersionInfo Sample() {
  PeVersionInfo info;
  ParsePeVersion("2.10.3", info.fileVersion);
  ParsePeVersion("2.10", info.productVersion);
  info.strings = {{"CompanyName", "Caf\xC3\xA9 Studio"},
                  {"FileDescription", "Starfall Raiders Setup"},
                  {"ProductName", "Starfall \xF0\x9F\x9A\x80"},  // outside the 16-bit plane
                  {"Comments", ""}};
  return info;
}

// Widens each ASCII byte with a zero high byte and adds the two-byte terminator, the form keys
// take in the resource, e.g. VS_VERSION_INFO becomes 32 bytes.
std::string Utf16Key(const char* key) {
  std::string bytes;
  for (const char* c = key; *c; ++c) bytes += std::string(1, *c) + '\0';
  return bytes + std::string(2, '\0');
}

TEST(PeVersionInfo, WhatIsWrittenReadsBack) {
  const PeVersionInfo info = Sample();
  PeVersionInfo read;
  ASSERT_TRUE(ReadPeVersionResource(WritePeVersionResource(info), read));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(read.fileVersion[i], info.fileVersion[i]) << i;
    EXPECT_EQ(read.productVersion[i], info.productVersion[i]) << i;
  }
  EXPECT_EQ(read.strings, info.strings);
}

TEST(PeVersionInfo, TheLayoutIsTheOneWindowsReads) {
  const std::string bytes = WritePeVersionResource(Sample());
  EXPECT_EQ(Get16(bytes, 0), bytes.size()) << "the root block's length is the resource's";
  EXPECT_EQ(Get16(bytes, 2), 52u) << "the fixed part's size";
  // The key follows the six-byte block header of length, value length and type.
  EXPECT_EQ(bytes.substr(6, 32), Utf16Key("VS_VERSION_INFO"));
  // The fixed part at the first 32-bit boundary behind the key.
  EXPECT_EQ(Get32(bytes, 40), 0xFEEF04BDu);
  // 6 + 32 = 38 rounds up to 40; the file version sits 8 bytes behind the signature, most
  // significant pair first.
  EXPECT_EQ(Get32(bytes, 48), (2u << 16) | 10u) << "file version, high part";
  EXPECT_EQ(Get32(bytes, 52), 3u << 16) << "file version, low part";
  EXPECT_EQ(Get32(bytes, 56), (2u << 16) | 10u) << "product version, high part";
  EXPECT_EQ(Get32(bytes, 60), 0u) << "product version, low part";
  // A text's value length counts its UTF-16 units with the terminator.
  const std::string key = Utf16Key("CompanyName");
  const size_t at = bytes.find(key);
  ASSERT_NE(at, std::string::npos);
  // The three header words sit directly before the key, so the block starts at at - 6.
  EXPECT_EQ(Get16(bytes, at - 4), 12u) << "eleven characters and the terminator";
  EXPECT_EQ(Get16(bytes, at - 2), 1u) << "text";
  EXPECT_EQ((at - 6) % 4, 0u) << "every block starts on a 32-bit boundary";
  EXPECT_NE(bytes.find(Utf16Key("040904B0")), std::string::npos);
  EXPECT_NE(bytes.find(Utf16Key("Translation")), std::string::npos);
}

TEST(PeVersionInfo, VersionTexts) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t parts[4];
  };
  // Trailing text and parts beyond the fourth are dropped; a leading non-digit, an empty text or a
  // part above 65535 is refused.
  const Case cases[] = {
      {"1.2.3", true, {1, 2, 3, 0}},    {"7", true, {7, 0, 0, 0}},
      {"1.2 beta", true, {1, 2, 0, 0}}, {"1.2.3.4.5", true, {1, 2, 3, 4}},
      {"1.", true, {1, 0, 0, 0}},       {"65535.0", true, {65535, 0, 0, 0}},
      {"v1.0", false, {0, 0, 0, 0}},    {"", false, {0, 0, 0, 0}},
      {"65536", false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Prefilled with 9 so the check shows every part is written, with zeros past the parsed ones
    // and on refusal.
    uint16_t parts[4] = {9, 9, 9, 9};
    EXPECT_EQ(ParsePeVersion(c.text, parts), c.ok);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(parts[i], c.parts[i]) << i;
    }
  }
}

TEST(PeVersionInfo, DamagedBytesAreRefusedOrReadWithinBounds) {
  const std::string bytes = WritePeVersionResource(Sample());
  PeVersionInfo read;
  EXPECT_FALSE(ReadPeVersionResource(std::string(), read));
  EXPECT_FALSE(ReadPeVersionResource(bytes.substr(0, 40), read));
  // Each proper prefix, from empty up to one byte short, is refused, and each byte is flipped in
  // turn.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(ReadPeVersionResource(bytes.substr(0, cut), read)) << "cut at " << cut;
    std::string damaged = bytes;
    damaged[cut] = static_cast<char>(damaged[cut] ^ 0xFF);
    // Whatever is read of it comes from inside the bytes.
    if (ReadPeVersionResource(damaged, read)) {
      // A length field read from the damaged bytes must not yield text longer than the whole
      // resource.
      for (const auto& s : read.strings) EXPECT_LE(s.first.size() + s.second.size(), bytes.size());
    }
  }
}

TEST(PeVersionInfo, TheWriterReplacesTheStubsVersionUnderItsLanguage) {
  PeResourceWriter first;
  // This first pass yields a stub that already carries a version resource, so the second writer
  // must replace it rather than add a second one.
  ASSERT_TRUE(first.LoadStub(MakeImage(false, {{".text", std::string(512, 'x')}})));
  PeVersionInfo old;
  old.strings = {{"ProductName", "Game installer"}};
  first.SetVersionInfo(WritePeVersionResource(old));
  std::string stub;
  ASSERT_TRUE(first.Build(stub)) << first.Error();

  PeResourceWriter writer;
  ASSERT_TRUE(writer.LoadStub(stub));
  writer.SetVersionInfo(WritePeVersionResource(Sample()));
  // The RCDATA entry gives the resource tree a second type beside the version.
  writer.SetRcData("DATA", "x");
  std::string image;
  ASSERT_TRUE(writer.Build(image)) << writer.Error();
  PeMemorySource source(image);
  PeResourceReader reader(source);
  std::vector<PeResourceEntry> entries;
  ASSERT_TRUE(reader.Open() && reader.List(entries));
  int versions = 0;
  for (const PeResourceEntry& entry : entries) {
    if (!entry.type.Matches(PeResourceId::Number(kPeResourceTypeVersion))) continue;
    ++versions;
    EXPECT_TRUE(entry.name.Matches(PeResourceId::Number(1)));
    std::string bytes;
    PeVersionInfo read;
    ASSERT_TRUE(reader.ReadData(entry, bytes) && ReadPeVersionResource(bytes, read));
    EXPECT_EQ(read.String("ProductName"), "Starfall \xF0\x9F\x9A\x80");
  }
  // Exactly one version entry, with ID 1, holding the new product name.
  EXPECT_EQ(versions, 1);
}

#ifdef _WIN32
// The system's own reader finds the values in a written file.
TEST(PeVersionInfo, WindowsReadsTheValues) {
  PeResourceWriter writer;
  ASSERT_TRUE(writer.LoadStub(MakeImage(false, {{".text", std::string(512, 'x')}})));
  writer.SetVersionInfo(WritePeVersionResource(Sample()));
  std::string image;
  ASSERT_TRUE(writer.Build(image)) << writer.Error();
  TempDir temp;
  const std::string path = temp.Write("versioned.exe", image);
  // Widening byte by byte keeps the path intact only while it is ASCII.
  const std::wstring wide(path.begin(), path.end());
  DWORD ignored = 0;
  // A zero size means the system found no version resource.
  const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(wide.c_str(), 0, size, &block[0]));
  wchar_t* value = nullptr;
  UINT length = 0;
  // 040904B0 is the string table key the writer emits, as checked in the layout test.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\FileDescription",
                             reinterpret_cast<void**>(&value), &length));
  EXPECT_EQ(std::wstring(value), L"Starfall Raiders Setup");
  VS_FIXEDFILEINFO* fixed = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The same values as at byte offsets 48 and 52 of the resource.
  EXPECT_EQ(fixed->dwFileVersionMS, (2u << 16) | 10u);
  EXPECT_EQ(fixed->dwFileVersionLS, 3u << 16);
}
#endif

}  // namespace
