// The resource reader and writer on executables made in memory: round trips
// through the writer, stubs that carry resources of their own, and damaged
// headers and resource trees.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <imagehlp.h>
#endif

#include <string>
#include <vector>

#include "PeFile/PeImage.h"
#include "PeFile/PeResourceWriter.h"
#include "PeTestImages.h"
#include "support/TempDir.h"

using namespace pe_test;

namespace {

std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 7 + (i >> 5)) & 0xFF);
  return s;
}

std::string Stub(bool is64) {
  return MakeImage(is64, {{".text", Pattern(3000, 1)}, {".data", Pattern(700, 2)}});
}

// Builds stub + resources and fails the test when that does not work.
std::string WithResources(const std::string& stub,
                          const std::vector<std::pair<std::string, std::string>>& resources,
                          PeResourceWriter* used = nullptr) {
  PeResourceWriter local;
  PeResourceWriter& writer = used ? *used : local;
  EXPECT_TRUE(writer.LoadStub(stub)) << writer.Error();
  for (const auto& r : resources) writer.SetRcData(r.first, r.second);
  std::string image;
  EXPECT_TRUE(writer.Build(image)) << writer.Error();
  return image;
}

bool Find(const std::string& image, const std::string& name, std::string& bytes) {
  PeMemorySource source(image);
  PeResourceReader reader(source);
  PeResourceEntry entry;
  return reader.Open() && reader.FindRcData(name, entry) && reader.ReadData(entry, bytes);
}

class BothKinds : public ::testing::TestWithParam<bool> {};

TEST_P(BothKinds, WrittenResourcesAreFoundWithTheirBytesAndTheHeadersAgree) {
  const bool is64 = GetParam();
  const std::string stub = Stub(is64);
  const std::string big = Pattern(100000, 3);
  PeResourceWriter writer;
  const std::string image = WithResources(stub,
                                          {{"setup.dat", "A:Game\r\n"},
                                           {"SETUP_FILE_LIST", std::string(4, '\0')},
                                           {"Big", big},
                                           {"EMPTY", ""}},
                                          &writer);

  std::string bytes;
  ASSERT_TRUE(Find(image, "SETUP.DAT", bytes));
  EXPECT_EQ(bytes, "A:Game\r\n");
  ASSERT_TRUE(Find(image, "Setup.Dat", bytes));  // any case finds it
  ASSERT_TRUE(Find(image, "BIG", bytes));
  EXPECT_EQ(bytes, big);
  ASSERT_TRUE(Find(image, "empty", bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(Find(image, "SETUP.CSV", bytes));
  EXPECT_FALSE(Find(image, "SETUP.DA", bytes));  // a prefix is not the name

  // Where the writer says the data lies, it lies.
  uint64_t offset = 0;
  ASSERT_TRUE(writer.DataOffset("big", offset));
  EXPECT_EQ(image.substr(static_cast<size_t>(offset), big.size()), big);

  PeMemorySource source(image);
  PeHeaders h;
  std::string error;
  ASSERT_TRUE(ReadPeHeaders(source, h, error)) << error;
  EXPECT_EQ(h.is64, is64);
  ASSERT_EQ(h.sections.size(), 3u);  // a new section, as the stub had none
  const PeSection& rsrc = h.sections.back();
  EXPECT_EQ(rsrc.name, ".rsrc");
  EXPECT_EQ(h.resourceRva, rsrc.virtualAddress);
  EXPECT_EQ(rsrc.virtualAddress, 0x3000u);  // right behind .data
  EXPECT_EQ(rsrc.rawPointer % 4096, 0u);    // a page of its own: mapped, not read in
  EXPECT_EQ(rsrc.rawPointer + rsrc.rawSize, image.size());
  EXPECT_EQ(h.sizeOfImage, Align(rsrc.virtualAddress + rsrc.virtualSize, kSectionAlignment));
  EXPECT_EQ(h.timeDateStamp, kTimeStamp);
  EXPECT_EQ(h.checkSum, ReferencePeChecksum(image, h.CheckSumOffset()));
#ifdef _WIN32
  // And as the system computes it.
  DWORD headerSum = 0, computed = 0;
  ASSERT_NE(CheckSumMappedFile(const_cast<char*>(image.data()), static_cast<DWORD>(image.size()),
                               &headerSum, &computed),
            nullptr);
  EXPECT_EQ(h.checkSum, computed);
  EXPECT_EQ(headerSum, computed);
#endif
  EXPECT_NE(h.checkSum, 0u);
  // The sections before it are untouched.
  EXPECT_EQ(image.substr(0x400, 3000), stub.substr(0x400, 3000));
}

INSTANTIATE_TEST_SUITE_P(Pe32AndPe32Plus, BothKinds, ::testing::Values(false, true));

TEST(PeResourceWriter, KeepsTheStubsResourcesAndReplacesOnesOfTheSameName) {
  // A stub that already carries resources: its .rsrc is the last section.
  const std::string first =
      WithResources(Stub(true), {{"SETUP.DAT", "old script"}, {"KEEP", "kept"}});
  const std::string second =
      WithResources(first, {{"setup.dat", "new script"}, {"ADDED", "added"}});

  std::string bytes;
  ASSERT_TRUE(Find(second, "SETUP.DAT", bytes));
  EXPECT_EQ(bytes, "new script");
  ASSERT_TRUE(Find(second, "KEEP", bytes));
  EXPECT_EQ(bytes, "kept");
  ASSERT_TRUE(Find(second, "ADDED", bytes));

  PeMemorySource source(second);
  PeResourceReader reader(source);
  ASSERT_TRUE(reader.Open());
  std::vector<PeResourceEntry> all;
  ASSERT_TRUE(reader.List(all));
  ASSERT_EQ(all.size(), 3u);  // the old SETUP.DAT is gone, not doubled
  // Rewritten in place: no new section, same address.
  EXPECT_EQ(reader.Headers().sections.size(), 3u);
  EXPECT_EQ(reader.Headers().resourceRva, 0x3000u);
}

// A stub whose own resource section holds an icon-like resource (type 3,
// id 1, language 1033) and a named type, made by hand at kOwnResourcesRva,
// with a section behind it.
constexpr uint32_t kOwnResourcesRva = 0x3000;
constexpr uint32_t kDiscardable = 0x42000040;
struct Behind {
  const char* name;
  uint32_t flags;
  uint32_t directory;  // the data directory that points 0x10 into it, or 0
};

std::string StubWithOwnResources(const Behind& behind) {
  // An icon-like resource (type 3, id 1, language 1033) and a named type,
  // made by hand in a resource section, then the stub goes through the writer.
  std::string section(0x200, '\0');
  // root: 1 named type ("MYTYPE"), 1 numbered type (3)
  Put16(section, 12, 1);
  Put16(section, 14, 1);
  Put32(section, 16, 0x80000000u | 0x100);  // name string
  Put32(section, 20, 0x80000000u | 0x30);   // -> names dir A
  Put32(section, 24, 3);
  Put32(section, 28, 0x80000000u | 0x48);  // -> names dir B
  // names dir A at 0x30: id 7 -> languages dir at 0x60
  Put16(section, 0x30 + 14, 1);
  Put32(section, 0x30 + 16, 7);
  Put32(section, 0x30 + 20, 0x80000000u | 0x60);
  // names dir B at 0x48: id 1 -> languages dir at 0x78
  Put16(section, 0x48 + 14, 1);
  Put32(section, 0x48 + 16, 1);
  Put32(section, 0x48 + 20, 0x80000000u | 0x78);
  // languages dir at 0x60: 1033 -> data entry 0xC0; at 0x78: 1031 -> 0xD0
  Put16(section, 0x60 + 14, 1);
  Put32(section, 0x60 + 16, 1033);
  Put32(section, 0x60 + 20, 0xC0);
  Put16(section, 0x78 + 14, 1);
  Put32(section, 0x78 + 16, 1031);
  Put32(section, 0x78 + 20, 0xD0);
  const uint32_t rva = kOwnResourcesRva;
  Put32(section, 0xC0, rva + 0x140);
  Put32(section, 0xC4, 5);
  Put32(section, 0xC8, 1252);
  Put32(section, 0xD0, rva + 0x150);
  Put32(section, 0xD4, 4);
  const std::string typeName = "MYTYPE";
  Put16(section, 0x100, static_cast<uint32_t>(typeName.size()));
  for (size_t i = 0; i < typeName.size(); ++i) Put16(section, 0x102 + 2 * i, typeName[i]);
  section.replace(0x140, 5, "hello");
  section.replace(0x150, 4, "ICON");
  std::string stub = Stub(false);
  AppendSection(stub, false, ".rsrc", section);
  Put32(stub, DataDirectory(false, 2), rva);
  Put32(stub, DataDirectory(false, 2) + 4, 0x200);
  AppendSection(stub, false, behind.name, Pattern(100, 9));
  Put32(stub, SectionTable(false) + 3 * 40 + 36, behind.flags);
  if (behind.directory) {
    Put32(stub, DataDirectory(false, behind.directory), 0x4010);
    Put32(stub, DataDirectory(false, behind.directory) + 4, 0x20);
  }
  return stub;
}

TEST(PeResourceWriter, ResourcesOfOtherTypesAndLanguagesSurvive) {
  for (const Behind& behind : {Behind{".reloc", kDiscardable, 5}, Behind{".tls", 0xC0000040, 0}}) {
    SCOPED_TRACE(behind.name);
    const std::string image =
        WithResources(StubWithOwnResources(behind), {{"SETUP.CSV", "strings"}});
    PeMemorySource source(image);
    PeResourceReader reader(source);
    ASSERT_TRUE(reader.Open());
    std::vector<PeResourceEntry> all;
    ASSERT_TRUE(reader.List(all));
    ASSERT_EQ(all.size(), 3u);
    // Named types first, then numbers; languages and code pages kept.
    EXPECT_EQ(all[0].type.Text(), "MYTYPE");
    EXPECT_EQ(all[0].name.id, 7);
    EXPECT_EQ(all[0].language.id, 1033);
    EXPECT_EQ(all[0].codePage, 1252u);
    EXPECT_EQ(all[1].type.id, 3);
    EXPECT_EQ(all[1].language.id, 1031);
    EXPECT_EQ(all[2].type.id, kPeResourceTypeRcData);
    std::string bytes;
    ASSERT_TRUE(reader.ReadData(all[0], bytes));
    EXPECT_EQ(bytes, "hello");
    ASSERT_TRUE(reader.ReadData(all[1], bytes));
    EXPECT_EQ(bytes, "ICON");
    ASSERT_TRUE(reader.ReadData(all[2], bytes));
    EXPECT_EQ(bytes, "strings");
  }
}

// No section is left that nothing points to: the resource section keeps its
// place and grows, and what lies behind it either moves behind it or, when
// it cannot move, stays while the leaves go into a section of their own.
TEST(PeResourceWriter, TheResourceSectionIsRewrittenWhereItIs) {
  const std::string big(0x3000, 'x');  // larger than the old section
  const struct {
    Behind behind;
    bool moves;
  } cases[] = {
      {{".reloc", kDiscardable, 5}, true},    // the relocations move with their entry
      {{".gnu_dbg", kDiscardable, 0}, true},  // a debug link nothing points to
      {{".reloc", 0x40000040, 5}, false},     // not discardable: code may point in
      {{".reloc", kDiscardable, 6}, false},   // a debug directory points in
      {{".tls", 0xC0000040, 9}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.behind.name) + " " + std::to_string(c.behind.directory));
    const std::string stub = StubWithOwnResources(c.behind);
    const std::string image = WithResources(stub, {{"BIG", big}});
    PeMemorySource source(image);
    PeResourceReader reader(source);
    ASSERT_TRUE(reader.Open());
    const PeHeaders& h = reader.Headers();
    std::string bytes;
    ASSERT_TRUE(Find(image, "BIG", bytes));
    EXPECT_EQ(bytes, big);
    // The directory stays where it was, in the section of that name.
    EXPECT_EQ(h.resourceRva, kOwnResourcesRva);
    EXPECT_EQ(h.sections[2].name, ".rsrc");
    EXPECT_EQ(h.sections[2].virtualAddress, kOwnResourcesRva);
    for (const PeSection& s : h.sections) EXPECT_NE(s.name, ".rsrcold");
    const PeSection& behind = h.sections[3];
    EXPECT_EQ(behind.name, c.behind.name);
    EXPECT_EQ(image.substr(behind.rawPointer, 100), Pattern(100, 9));
    const uint32_t pointer =
        c.behind.directory ? Get32(image, DataDirectory(false, c.behind.directory)) : 0;
    if (c.moves) {
      ASSERT_EQ(h.sections.size(), 4u);
      EXPECT_EQ(behind.virtualAddress,
                Align(kOwnResourcesRva + h.sections[2].virtualSize, kSectionAlignment));
      EXPECT_GE(behind.rawPointer, h.sections[2].rawPointer + h.sections[2].rawSize);
      if (c.behind.directory) {
        EXPECT_EQ(pointer, behind.virtualAddress + 0x10);
      }
      EXPECT_EQ(h.sizeOfImage, Align(behind.virtualAddress + 100, kSectionAlignment));
    } else {
      // Nothing behind the resources moved; the leaves lie in a new last
      // section that the tree's entries point into.
      ASSERT_EQ(h.sections.size(), 5u);
      EXPECT_EQ(behind.virtualAddress, 0x4000u);
      if (c.behind.directory) {
        EXPECT_EQ(pointer, 0x4010u);
      }
      EXPECT_EQ(h.sections[4].name, ".rsrc2");
      PeResourceEntry entry;
      ASSERT_TRUE(reader.FindRcData("BIG", entry));
      EXPECT_GE(entry.offset, h.sections[4].rawPointer);
      EXPECT_EQ(h.sizeOfImage,
                h.sections[4].virtualAddress + Align(h.sections[4].virtualSize, kSectionAlignment));
      // The tree took the old section's place, and only the tree.
      EXPECT_LE(h.resourceSize, h.sections[2].virtualSize);
      EXPECT_EQ(image.substr(h.sections[2].rawPointer, h.sections[2].rawSize).find("hello"),
                std::string::npos);
    }
  }
}

TEST(PeResourceWriter, TheSymbolTableMovesBehindTheNewSection) {
  std::string stub = Stub(true);
  // Two symbols (18 bytes each) and a string table of 4 + 8 bytes after the
  // sections, as unstripped MinGW programs have them.
  const std::string symbols = Pattern(36, 5) + std::string("\x0c\0\0\0", 4) + "strings!";
  Put32(stub, kPeOffset + 12, static_cast<uint32_t>(stub.size()));
  Put32(stub, kPeOffset + 16, 2);
  stub += symbols;
  const std::string image = WithResources(stub, {{"SETUP.DAT", "script"}});
  PeMemorySource source(image);
  PeHeaders h;
  std::string error;
  ASSERT_TRUE(ReadPeHeaders(source, h, error));
  const PeSection& rsrc = h.sections.back();
  EXPECT_EQ(h.symbolTablePointer, rsrc.rawPointer + rsrc.rawSize);
  EXPECT_EQ(image.substr(h.symbolTablePointer), symbols);
  EXPECT_EQ(h.symbolCount, 2u);
  std::string bytes;
  ASSERT_TRUE(Find(image, "SETUP.DAT", bytes));
  EXPECT_EQ(bytes, "script");
}

TEST(PeResourceWriter, RefusesStubsItCannotExtend) {
  PeResourceWriter writer;
  EXPECT_FALSE(writer.LoadStub("not an executable"));
  EXPECT_FALSE(writer.Error().empty());

  // Section headers up to the first section's data: no room for one more.
  std::string full = Stub(true);
  Put32(full, OptionalOffset() + 60, SectionTable(true) + 2 * 40);
  Put32(full, SectionTable(true) + 20, SectionTable(true) + 2 * 40);
  ASSERT_TRUE(writer.LoadStub(full)) << writer.Error();
  writer.SetRcData("X", "y");
  std::string image;
  EXPECT_FALSE(writer.Build(image));
  EXPECT_NE(writer.Error().find("no room"), std::string::npos) << writer.Error();

  // A damaged file alignment would make the copy grow without bound.
  for (uint32_t alignment : {0u, 0x300u, 0x80000000u}) {
    std::string odd = Stub(true);
    Put32(odd, OptionalOffset() + 36, alignment);
    ASSERT_TRUE(writer.LoadStub(odd)) << writer.Error();
    EXPECT_FALSE(writer.Build(image)) << alignment;
    EXPECT_NE(writer.Error().find("alignment"), std::string::npos) << writer.Error();
  }

  // A size of headers short of the section table, with the resource section
  // last so that it is rewritten in place: the copy once kept only that many
  // bytes and lost the headers themselves.
  const std::string packaged = WithResources(Stub(true), {{"A", "1"}});
  for (uint32_t sizeOfHeaders : {0u, SectionTable(true) + 40}) {
    std::string shortHeaders = packaged;
    Put32(shortHeaders, OptionalOffset() + 60, sizeOfHeaders);
    ASSERT_TRUE(writer.LoadStub(shortHeaders)) << writer.Error();
    writer.SetRcData("B", "2");
    EXPECT_FALSE(writer.Build(image)) << sizeOfHeaders;
    EXPECT_NE(writer.Error().find("size of headers"), std::string::npos) << writer.Error();
  }
}

TEST(PeResourceWriter, ASectionNearTheTopOfTheAddressSpaceLeavesNoRoomForAnother) {
  // The first section's virtual size is raised towards 4 GiB. Rounded up to
  // the section alignment, a size within one alignment of 4 GiB once wrapped
  // round to 0, so the new section went inside that one, where the reader
  // refuses to look for a resource directory.
  const struct {
    uint32_t virtualSize;
    bool builds;
  } cases[] = {
      {0x7FFFF000u, true},   // ends below 4 GiB: the new section goes behind it
      {0xFFFFE000u, false},  // the new section would end at 4 GiB
      {0xFFFFF001u, false},  // rounds up to 4 GiB
      {0xFFFFFFF7u, false},
  };
  for (const auto& c : cases) {
    std::string stub = Stub(false);
    Put32(stub, SectionTable(false) + 8, c.virtualSize);
    PeResourceWriter writer;
    ASSERT_TRUE(writer.LoadStub(stub)) << writer.Error();
    writer.SetRcData("SETUP.DAT", "script");
    std::string image;
    ASSERT_EQ(writer.Build(image), c.builds) << std::hex << c.virtualSize;
    if (!c.builds) {
      EXPECT_FALSE(writer.Error().empty());
      continue;
    }
    std::string bytes;
    EXPECT_TRUE(Find(image, "SETUP.DAT", bytes)) << std::hex << c.virtualSize;
    EXPECT_EQ(bytes, "script");
  }
}

TEST(PeResourceWriter, TheSameInputGivesTheSameBytes) {
  const std::string a = WithResources(Stub(true), {{"B", "2"}, {"A", "1"}, {"C", "3"}});
  const std::string b = WithResources(Stub(true), {{"C", "3"}, {"A", "1"}, {"B", "2"}});
  EXPECT_EQ(a, b);
}

// ---------------------------------------------------------------------------
// Damage

std::string Packaged() {
  return WithResources(Stub(true), {{"SETUP.DAT", "script"}, {"OTHER", "x"}});
}

uint64_t ResourceArea(const std::string& image) {
  PeMemorySource source(image);
  PeHeaders h;
  std::string error;
  EXPECT_TRUE(ReadPeHeaders(source, h, error));
  uint64_t offset = 0;
  EXPECT_TRUE(h.RvaToOffset(h.resourceRva, 16, offset));
  return offset;
}

TEST(PeResourceReaderDamage, EveryCutOfTheFileIsRefusedOrReadCorrectly) {
  const std::string image = Packaged();
  for (size_t length = 0; length < image.size(); length += (length < 0x500 ? 1 : 7)) {
    const std::string cut = image.substr(0, length);
    std::string bytes;
    if (Find(cut, "SETUP.DAT", bytes)) {
      EXPECT_EQ(bytes, "script") << length;
    }
    PeMemorySource source(cut);
    PeResourceReader reader(source);
    std::vector<PeResourceEntry> all;
    if (reader.Open()) reader.List(all);
    for (const auto& e : all) EXPECT_LE(e.offset + e.size, cut.size());
  }
}

TEST(PeResourceReaderDamage, BrokenHeadersAreRefused) {
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    bool wide;
  };
  const std::vector<Case> cases = {
      {"MZ missing", 0, 'X', false},
      {"PE offset beyond the file", 0x3C, 0x7FFFFFF0, true},
      {"PE signature wrong", kPeOffset, 0x00004550 ^ 0x100, true},
      {"unknown optional magic", OptionalOffset(), 0x30b, false},
      {"optional header too short", kPeOffset + 20, 40, false},
      {"section table beyond the file", kPeOffset + 6, 0xFFFF, false},
  };
  for (const Case& c : cases) {
    std::string image = Packaged();
    if (c.wide)
      Put32(image, c.at, c.value);
    else
      Put16(image, c.at, c.value);
    PeMemorySource source(image);
    PeResourceReader reader(source);
    EXPECT_FALSE(reader.Open()) << c.what;
    EXPECT_FALSE(reader.Error().empty()) << c.what;
  }
}

TEST(PeResourceReaderDamage, DataOutsideTheSectionsIsNotRead) {
  std::string image = Packaged();
  const uint64_t area = ResourceArea(image);
  PeMemorySource probe(image);
  PeResourceReader reader(probe);
  ASSERT_TRUE(reader.Open());
  std::vector<PeResourceEntry> all;
  ASSERT_TRUE(reader.List(all));
  // Find the data entry of SETUP.DAT: the one whose RVA leads to "script".
  size_t dataEntry = 0;
  for (size_t at = area; at + 16 <= image.size(); at += 4) {
    uint64_t offset = 0;
    if (reader.Headers().RvaToOffset(Get32(image, at), 6, offset) &&
        image.compare(offset, 6, "script") == 0 && Get32(image, at + 4) == 6) {
      dataEntry = at;
      break;
    }
  }
  ASSERT_NE(dataEntry, 0u);
  const std::vector<std::pair<uint32_t, uint32_t>> broken = {
      {0x7FFFFFF0, 6},                        // RVA in no section
      {0x100, 6},                             // RVA inside the headers
      {Get32(image, dataEntry), 0xFFFFFFF0},  // size far past the section
      {reader.Headers().sections.back().virtualAddress + reader.Headers().sections.back().rawSize -
           2,
       6},
  };
  for (const auto& b : broken) {
    std::string damaged = image;
    Put32(damaged, dataEntry, b.first);
    Put32(damaged, dataEntry + 4, b.second);
    std::string bytes;
    EXPECT_FALSE(Find(damaged, "SETUP.DAT", bytes)) << std::hex << b.first;
    EXPECT_TRUE(Find(damaged, "OTHER", bytes));  // the rest stays readable
  }
}

TEST(PeResourceReaderDamage, LoopsInTheDirectoryEndTheWalk) {
  const std::string image = Packaged();
  const uint64_t area = ResourceArea(image);
  // Root: one entry (RCDATA) -> its name directory at some offset.
  const uint32_t namesDir = Get32(image, area + 20) & 0x7FFFFFFF;
  const std::vector<std::pair<size_t, uint32_t>> loops = {
      {area + 20, 0x80000000u},                            // RCDATA's directory is the root
      {area + namesDir + 16 + 4, 0x80000000u | namesDir},  // a name's language dir is its parent
      {area + namesDir + 16 + 4, 0x80000000u},             // ... or the root
  };
  for (const auto& loop : loops) {
    std::string damaged = image;
    Put32(damaged, loop.first, loop.second);
    PeMemorySource source(damaged);
    PeResourceReader reader(source);
    ASSERT_TRUE(reader.Open());
    std::vector<PeResourceEntry> all;
    EXPECT_FALSE(reader.List(all));
    PeResourceEntry entry;
    reader.FindRcData("OTHER", entry);  // ends; whatever it finds lies inside the file
    EXPECT_LE(entry.offset + entry.size, damaged.size());
  }
}

TEST(PeResourceReaderDamage, ImpossibleCountsAndNamesAreRefused) {
  const std::string image = Packaged();
  const uint64_t area = ResourceArea(image);
  std::string damaged = image;
  Put16(damaged, area + 14, 0xFFFF);  // more root entries than the section holds
  std::string bytes;
  EXPECT_FALSE(Find(damaged, "SETUP.DAT", bytes));

  // Every single byte of the resource area changed: never a crash, and a hit
  // gives bytes inside the file.
  for (size_t at = area; at < area + 0x100 && at < image.size(); ++at) {
    for (unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
      std::string flipped = image;
      flipped[at] = static_cast<char>(value);
      PeMemorySource source(flipped);
      PeResourceReader reader(source);
      if (!reader.Open()) continue;
      std::vector<PeResourceEntry> all;
      reader.List(all);
      for (const auto& e : all) EXPECT_LE(e.offset + e.size, flipped.size());
    }
  }
}

TEST(PeModuleResources, ReadsAFileAndKeepsTheBytes) {
  TempDir dir;
  const std::string path =
      dir.Write("pkg.exe", WithResources(Stub(false), {{"SETUP.DAT", "script"}}));
  PeModuleResources module;
  ASSERT_TRUE(module.Open(path)) << module.Error();
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(module.Find("setup.dat", data, size));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "script");
  const unsigned char* again = nullptr;
  ASSERT_TRUE(module.Find("SETUP.DAT", again, size));
  EXPECT_EQ(again, data);  // held, not read anew
  EXPECT_FALSE(module.Find("SETUP.CSV", data, size));

  PeModuleResources missing;
  EXPECT_FALSE(missing.Open(dir.File("absent.exe")));
  PeModuleResources notPe;
  EXPECT_FALSE(notPe.Open(dir.Write("elf",
                                    "\x7f"
                                    "ELF and more")));
  EXPECT_FALSE(notPe.Find("SETUP.DAT", data, size));
}

}  // namespace

#ifndef _WIN32
#include "Platform/Posix/PosixServices.h"

namespace {

TEST(PosixResources, FindsTheSelectedModulesDataResources) {
  TempDir dir;
  const std::string first =
      dir.Write("first.exe", WithResources(Stub(true), {{"SETUP.DAT", "one"}}));
  const std::string second =
      dir.Write("second.exe", WithResources(Stub(false), {{"SETUP.DAT", "two"}}));
  PosixResources resources;
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  // The running program is no Windows executable: nothing without a module.
  EXPECT_FALSE(resources.Find("SETUP.DAT", data, size));

  resources.SelectModule(first);
  ASSERT_TRUE(resources.Find("SETUP.DAT", data, size));
  const unsigned char* kept = data;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "one");

  resources.SelectModule(second);
  ASSERT_TRUE(resources.Find("SETUP.DAT", data, size));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "two");
  // Bytes handed out for the first module stay readable.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept), 3), "one");

  resources.SelectModule(dir.Write("plain.txt", "no executable"));
  EXPECT_FALSE(resources.Find("SETUP.DAT", data, size));
  resources.SelectModule(dir.File("absent.exe"));
  EXPECT_FALSE(resources.Find("SETUP.DAT", data, size));
}

}  // namespace
#endif

namespace {
// An icon file of images with the given sizes; each image's bytes are a
// pattern of its own.
std::string IconFile(const std::vector<size_t>& sizes, uint16_t type = 1) {
  std::string ico;
  auto put = [&ico](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) ico.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(0, 2);
  put(type, 2);
  put(static_cast<uint32_t>(sizes.size()), 2);
  uint32_t offset = static_cast<uint32_t>(6 + 16 * sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    const uint32_t side = 16u << i;
    ico += {static_cast<char>(side), static_cast<char>(side), 0, 0};
    put(1, 2);   // planes
    put(32, 2);  // bits per pixel
    put(static_cast<uint32_t>(sizes[i]), 4);
    put(offset, 4);
    offset += static_cast<uint32_t>(sizes[i]);
  }
  for (size_t i = 0; i < sizes.size(); ++i) ico += Pattern(sizes[i], static_cast<int>(20 + i));
  return ico;
}

std::vector<PeResourceEntry> IconResources(const std::string& image) {
  PeMemorySource source(image);
  PeResourceReader reader(source);
  std::vector<PeResourceEntry> all, icons;
  EXPECT_TRUE(reader.Open() && reader.List(all));
  for (const auto& entry : all)
    if (!entry.type.isName &&
        (entry.type.id == kPeResourceTypeIcon || entry.type.id == kPeResourceTypeGroupIcon))
      icons.push_back(entry);
  return icons;
}

std::string Bytes(const std::string& image, const PeResourceEntry& entry) {
  PeMemorySource source(image);
  PeResourceReader reader(source);
  std::string bytes;
  EXPECT_TRUE(reader.Open() && reader.ReadData(entry, bytes));
  return bytes;
}
}  // namespace

TEST(PeResourceWriter, AnIconFileReplacesTheProgramsIcons) {
  std::string image = Stub(true);
  for (const std::vector<size_t>& sizes : {std::vector<size_t>{300, 1200}, {500}}) {
    const std::string ico = IconFile(sizes);
    PeResourceWriter writer;
    ASSERT_TRUE(writer.LoadStub(image)) << writer.Error();
    ASSERT_TRUE(writer.SetIcon(ico)) << writer.Error();
    writer.SetRcData("SETUP.DAT", "script");
    ASSERT_TRUE(writer.Build(image)) << writer.Error();
    const auto icons = IconResources(image);
    // The images as icons 1..n (the earlier ones gone), then one group.
    ASSERT_EQ(icons.size(), sizes.size() + 1);
    size_t offset = 6 + 16 * sizes.size();
    for (size_t i = 0; i < sizes.size(); ++i) {
      EXPECT_EQ(icons[i].type.id, kPeResourceTypeIcon);
      EXPECT_EQ(icons[i].name.id, i + 1);
      EXPECT_EQ(Bytes(image, icons[i]), ico.substr(offset, sizes[i]));
      offset += sizes[i];
    }
    const PeResourceEntry& group = icons.back();
    EXPECT_EQ(group.type.id, kPeResourceTypeGroupIcon);
    EXPECT_EQ(group.name.id, 1);
    const std::string groupBytes = Bytes(image, group);
    ASSERT_EQ(groupBytes.size(), 6 + 14 * sizes.size());
    EXPECT_EQ(groupBytes.substr(0, 6), ico.substr(0, 6));
    for (size_t i = 0; i < sizes.size(); ++i) {
      EXPECT_EQ(groupBytes.substr(6 + 14 * i, 12), ico.substr(6 + 16 * i, 12));
      EXPECT_EQ(Get16(groupBytes, 6 + 14 * i + 12), i + 1);
    }
    std::string script;
    EXPECT_TRUE(Find(image, "SETUP.DAT", script));
  }
}

TEST(PeResourceWriter, WhatIsNoIconFileIsRefusedAndChangesNothing) {
  std::string truncated = IconFile({400});
  truncated.resize(truncated.size() - 1);
  std::string farOffset = IconFile({10});
  Put32(farOffset, 6 + 12, 0xFFFFFFF0u);
  const std::string cases[] = {
      "",
      "BM not an icon",
      IconFile({100}, 2) /* a cursor */,
      IconFile({}),
      truncated,
      farOffset,
      std::string("\0\0\1\0\xFF\xFF", 6) /* more images than entries */,
  };
  for (const std::string& bad : cases) {
    PeResourceWriter writer;
    ASSERT_TRUE(writer.LoadStub(Stub(false)));
    EXPECT_FALSE(writer.SetIcon(bad));
    EXPECT_FALSE(writer.Error().empty());
    std::string image;
    ASSERT_TRUE(writer.Build(image));
    EXPECT_TRUE(IconResources(image).empty());
  }
}
