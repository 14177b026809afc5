#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <optional>
#include <thread>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/PackedFiles.h"
#include "Package/SpannedFile.h"
#include "QStream/BankWriter.h"
#include "QStream/QBank.h"
#include "support/setup/PackageBytes.h"
#include "support/setup/SetupFixture.h"

class PackageTest : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    setup->run.appName = "Vantor";
    setup->Package().sourceDir = temp.Path() + kSep + "src" + kSep;
    temp.Write("src/.keep", "");
    setup->installDir = temp.Path() + kSep + "dest";
    auto log = std::make_unique<CSetupLogFileItem>();
    log->fileName = "UnInstall.log";
    setup->logItems.push_back(std::move(log));
  }
  std::string SupportFolder() {
    return setup->Package().TempDirFor("Vantor").substr(temp.Path().size() + 1);
  }
  std::string Support(const std::string& relative) {
    return temp.Read(SupportFolder() + "/" + relative);
  }
  // pkg/package.exe with volume 1 embedded, and volume 2 the volume file
  // beside it.
  void PackageWithTwoVolumes(const std::string& volume1, const std::string& volume2) {
    const std::string record = std::string("BANK\0", 5) + Int32Bytes(1) +
                               Int32Bytes(static_cast<uint32_t>(volume1.size()));
    setup->Package().commandLineModule =
        temp.Write("pkg/package.exe", "MZ image" + volume1 + record +
                                          Int32Bytes(static_cast<uint32_t>(record.size())));
    temp.Write("pkg/setup02.bin", volume2);
  }
  std::string CopyPacked(const std::string& source, int volume,
                         std::optional<uint32_t> crc = std::nullopt) {
    CSetupFileItem item({"UnInstall.log"});
    item.volume = Volume(volume);
    EXPECT_TRUE(
        setup->StartCopy(item.logNames, setup->installDir + "\\out.bin", source, crc, &item));
    EXPECT_TRUE(WaitForIdle()) << "the worker did not end";
    std::string error;
    setup->Copies().TakeError(error);
    return error;
  }
};

TEST_F(PackageTest, SupportBankIsExtractedOnceWithItsDirectories) {
  fakes.resources.Add("SETUP_3RD_PARTY_AND_DATA",
                      BankBytes({{"Data\\sub\\a.bmp", "BMa"}, {"setup.crc", "x 1\n"}}));
  setup->Package().ExtractSupportFiles();
  EXPECT_EQ(Support("data/sub/a.bmp"), "BMa");
  EXPECT_EQ(Support("setup.crc"), "x 1\n");
  EXPECT_TRUE(setup->Package().SupportFilesExtracted());
  FileOps::RemoveFile(temp.File(SupportFolder() + "/setup.crc"));
  setup->Package().ExtractSupportFiles();
  EXPECT_FALSE(FileOps::PathExists(temp.File(SupportFolder() + "/setup.crc")))
      << "extracted once only";
}

TEST_F(PackageTest, EntriesThatWouldLeaveTheTemporaryDirectoryAreNotWritten) {
  fakes.resources.Add("SETUP_3RD_PARTY_AND_DATA", RawBankBytes({{"..\\evil.txt", "EVIL"},
                                                                {"c:\\abs.txt", "ABS"},
                                                                {"ok.txt", "OK"},
                                                                {"a\\..\\..\\up.txt", "UP"}}));
  CapturingAppFrame capture;
  setup->Package().ExtractSupportFiles();
  EXPECT_EQ(Support("ok.txt"), "OK");
  EXPECT_FALSE(FileOps::PathExists(temp.File("evil.txt")));
  EXPECT_FALSE(FileOps::PathExists(temp.File("up.txt")));
  int refused = 0;
  for (const auto& line : capture.lines)
    refused += line.find("would leave the temporary directory") != std::string::npos;
  EXPECT_EQ(refused, 3);
}

TEST_F(PackageTest, NoSupportBankIsNoError) {
  setup->Package().ExtractSupportFiles();
  EXPECT_TRUE(setup->Package().SupportFilesExtracted());
  EXPECT_FALSE(FileOps::PathExists(temp.File(SupportFolder())));
}

TEST_F(PackageTest, PackedFilesFromAnEmbeddedVolumeAndAVolumeFile) {
  const std::string level = std::string(100000, 'L') + "end";
  const std::string volume1 =
      BankBytes({{"Levels\\a.pak.gz", GzipBytes(level)}, {"readme.txt", "read me"}});
  PackageWithTwoVolumes(volume1, BankBytes({{"Movies\\intro.bik", "BIK"}}));
  setup->UseFileList({{"Levels\\a.pak.gz", 0, Volume(1)}, {"Movies\\intro.bik", 3, Volume(2)}});

  EXPECT_EQ(CopyPacked("levels\\a.pak.gz", 1, InstallerCrc(level)), "");
  EXPECT_EQ(temp.Read("dest/out.bin"), level);
  // Only an embedded volume exists, so volume 2 is a volume file; it is
  // looked for beside the installer (volumeDir) only.
  setup->Package().volumeDir = temp.Path() + kSep + "pkg" + kSep;
  EXPECT_EQ(CopyPacked("Movies\\intro.bik", 2), "");
  EXPECT_EQ(temp.Read("dest/out.bin"), "BIK");
  EXPECT_EQ(CopyPacked("Levels\\missing.pak", 1),
            "File read error:\n" + setup->Package().sourceDir + "Levels\\missing.pak");
  EXPECT_EQ(CopyPacked("Movies\\intro.bik", 3),
            "File read error:\n" + setup->Package().sourceDir + "Movies\\intro.bik")
      << "setup03.bin does not exist";
}

TEST_F(PackageTest, TheSourceLineNamesTheFileReallyRead) {
  PackageWithTwoVolumes(BankBytes({{"Levels\\a.pak", "level"}}),
                        BankBytes({{"Movies\\intro.bik", "BIK"}}));
  setup->Package().volumeDir = temp.Path() + kSep + "pkg" + kSep;
  setup->UseFileList({{"Levels\\a.pak", 0, Volume(1)}, {"Movies\\intro.bik", 3, Volume(2)}});
  const std::string loose = temp.Write("src/readme.txt", "read me");
  struct Case {
    const char* source;
    int volume;
    std::string shown;
  };
  // Not a made-up path beside the package: the package or volume file and
  // the entry, or the loose file itself.
  const Case cases[] = {
      {"Levels\\a.pak", 1, "package.exe: Levels\\a.pak"},
      {"Movies\\intro.bik", 2, "setup02.bin: Movies\\intro.bik"},
      {"readme.txt", -1, loose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(CopyPacked(c.source, c.volume), "");
    EXPECT_EQ(setup->Copies().ReadProgress().sourceName, c.shown);
  }
}

// Stored files are read straight from their place in the package or its
// volume file; everything else goes through the bank. Both must give the
// same bytes, and the straight reading must name exactly the file's bytes.
TEST_F(PackageTest, StoredFilesAreFoundWhereThePackageHoldsThem) {
  const std::string level = std::string(300000, 'L') + "end";  // more than one block
  BankWriter writer;
  ASSERT_TRUE(writer.AddData("Levels\\a.pak.gz", GzipBytes(level)));
  ASSERT_TRUE(writer.AddData("readme.txt", "read me"));
  ASSERT_TRUE(writer.AddData("empty.txt", ""));
  ASSERT_TRUE(writer.AddData("notes.txt", std::string(5000, 'n'), BankWriter::Packing::Lzss));
  std::string volume1;
  ASSERT_TRUE(writer.WriteToMemory(volume1));
  const std::string package =
      temp.Write("pkg/package.exe", PackageBytes("MZ image", {volume1, std::string()}));
  temp.Write("pkg/setup02.bin", BankBytes({{"movie.bik", "BIK"}}));
  const uint32_t start = static_cast<uint32_t>(std::string("MZ image").size());
  PackedFiles packed(package,
                     {{static_cast<int32_t>(start), static_cast<int32_t>(volume1.size())}, {0, 0}},
                     temp.Path() + kSep + "pkg" + kSep, nullptr);
  std::string bytes;
  ASSERT_TRUE(FileOps::ReadWholeFile(package, bytes));
  struct Case {
    std::string name;
    int volume;
    bool straight;        // read from its place in the package
    std::string content;  // as stored
  } cases[] = {
      {"levels\\a.pak.gz", 1, true, GzipBytes(level)},
      {"README.TXT", 1, true, "read me"},
      {"empty.txt", 1, true, ""},
      {"notes.txt", 1, false, ""},  // compressed: the bank unpacks it
      {"missing.txt", 1, false, ""},
      {"movie.bik", 2, true, "BIK"},  // from its volume file
      {"readme.txt", 0, false, ""},   // a data resource
      {"readme.txt", 3, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " in volume " + std::to_string(c.volume));
    uint32_t offset = 0;
    uint32_t size = 0;
    ASSERT_EQ(packed.FindStoredRange(Volume(c.volume), c.name, offset, size), c.straight);
    if (!c.straight) continue;
    std::string holder;
    ASSERT_TRUE(FileOps::ReadWholeFile(packed.VolumePath(Volume(c.volume)), holder));
    ASSERT_LE(static_cast<uint64_t>(offset) + size, holder.size());
    EXPECT_EQ(holder.substr(offset, size), c.content);
  }

  setup->Package().commandLineModule = package;
  setup->Package().volumeDir = temp.Path() + kSep + "pkg" + kSep;
  setup->UseFileList({{"Levels\\a.pak.gz", 0, Volume(1)},
                      {"readme.txt", 0, Volume(1)},
                      {"notes.txt", 0, Volume(1)},
                      {"movie.bik", 0, Volume(2)}});
  EXPECT_EQ(CopyPacked("levels\\a.pak.gz", 1, InstallerCrc(level)), "");
  EXPECT_EQ(temp.Read("dest/out.bin"), level);
  EXPECT_EQ(CopyPacked("notes.txt", 1), "");
  EXPECT_EQ(temp.Read("dest/out.bin"), std::string(5000, 'n'));
  EXPECT_EQ(CopyPacked("readme.txt", 1, InstallerCrc("read me")), "");
  EXPECT_EQ(temp.Read("dest/out.bin"), "read me");
  texts.texts["SETUP_STR_ERR_FILE_CRC"] = "CRC error: %1";
  EXPECT_EQ(CopyPacked("readme.txt", 1, InstallerCrc("read ME")),
            "CRC error: " + setup->installDir + "\\out.bin")
      << "the straight reading is checked like any other";
  EXPECT_EQ(CopyPacked("movie.bik", 2), "");
  EXPECT_EQ(temp.Read("dest/out.bin"), "BIK");
}

TEST_F(PackageTest, MissingVolumeFilesEndTheCopy) {
  texts.texts["SETUP_STR_BIN_FILE_NOT_FOUND"] = "Volume file missing";
  setup->Package().commandLineModule = temp.Write("pkg/package.exe", "MZ without a trailer");
  setup->UseFileList({{"a.bin", 3, Volume(1)}});
  EXPECT_EQ(CopyPacked("a.bin", 1), "Volume file missing");
  temp.Write("pkg/setup01.bin", BankBytes({{"a.bin", "AAA"}}));
  // The volumes are looked for once per run, so the second file fails at the
  // bank instead.
  EXPECT_EQ(CopyPacked("a.bin", 1), "File read error:\n" + setup->Package().sourceDir + "a.bin");
}

TEST_F(PackageTest, VolumeFilesInThePackageDirectory) {
  setup->Package().commandLineModule = temp.Write("pkg/package.exe", "MZ without a trailer");
  temp.Write("pkg/setup01.bin", BankBytes({{"a.bin", "AAA"}}));
  setup->UseFileList({{"a.bin", 3, Volume(1)}});
  EXPECT_EQ(CopyPacked("a.bin", 1), "");
  EXPECT_EQ(temp.Read("dest/out.bin"), "AAA");
  EXPECT_EQ(setup->Package().volumeDir, temp.Path() + kSep + "pkg" + kSep);
}

// A file larger than a volume: its piece list in the first volume file, its
// pieces in that one and the next. The copy puts the pieces back together
// (and unpacks them as one gzip stream), and a piece that is missing or
// does not fit the list stops the copy instead of leaving a shorter file.
class SpannedPackageTest : public PackageTest {
 protected:
  // Writes setup01.bin and setup02.bin holding name in two pieces; extra
  // goes into setup02.bin too (as well as piece 2 unless dropSecond).
  void WriteVolumes(const std::string& name, const std::string& stored,
                    const std::string& piece2Name = std::string(), bool dropSecond = false) {
    // A run of its own for each package: the last run holds its volume
    // files open, and Windows does not let an open file be written anew.
    TearDown();
    SetUp();
    const size_t cut = stored.size() / 3;
    SpannedFile::Layout layout;
    layout.total = stored.size();
    layout.pieces = {{1, static_cast<uint32_t>(cut)},
                     {2, static_cast<uint32_t>(stored.size() - cut)}};
    temp.Write("pkg/.keep", "");
    BankWriter first;
    ASSERT_TRUE(first.AddData("readme.txt", "read me"));
    ASSERT_TRUE(
        first.AddData(name.c_str(), SpannedFile::Write(layout), BankWriter::Packing::Spanned));
    ASSERT_TRUE(first.AddData(SpannedFile::PieceName(name, 1).c_str(), stored.substr(0, cut)));
    ASSERT_TRUE(first.WriteFile(temp.File("pkg/setup01.bin").c_str()));
    BankWriter second;
    const std::string secondName =
        piece2Name.empty() ? SpannedFile::PieceName(name, 2) : piece2Name;
    if (!dropSecond) {
      ASSERT_TRUE(second.AddData(secondName.c_str(), stored.substr(cut)));
    }
    ASSERT_TRUE(second.AddData("movie.bik", "BIK"));
    ASSERT_TRUE(second.WriteFile(temp.File("pkg/setup02.bin").c_str()));
    setup->Package().commandLineModule = temp.Write("pkg/package.exe", "MZ without a trailer");
    setup->UseFileList({{name, 0xFFFFFFFFu, Volume(1)}, {"movie.bik", 3, Volume(2)}});
  }
  std::string Level() {
    std::string level;
    for (int i = 0; i < 40000; ++i) level += "line " + std::to_string(i) + "\n";
    return level;
  }
};

TEST_F(SpannedPackageTest, PiecesAreCopiedAsOneFile) {
  const std::string level = Level();
  struct Case {
    const char* name;
    std::string stored;
  } cases[] = {{"Levels\\big.pak", level}, {"Levels\\big.pak.gz", GzipBytes(level)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteVolumes(c.name, c.stored);
    EXPECT_EQ(CopyPacked(c.name, 1, InstallerCrc(level)), "");
    EXPECT_EQ(temp.Read("dest/out.bin"), level);
    EXPECT_EQ(CopyPacked("movie.bik", 2), "") << "the volumes still serve other files";
    EXPECT_EQ(temp.Read("dest/out.bin"), "BIK");
  }
}

TEST_F(SpannedPackageTest, AMissingOrMisfitPieceIsAReadError) {
  const std::string level = Level();
  struct Case {
    const char* what;
    std::string piece2Name;
    bool dropSecond;
  } cases[] = {
      {"piece 2 missing", "", true},
      {"piece 2 under another number", "Levels\\big.pak|3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteVolumes("Levels\\big.pak", level, c.piece2Name, c.dropSecond);
    EXPECT_EQ(CopyPacked("Levels\\big.pak", 1),
              "File read error:\n" + setup->Package().sourceDir + "Levels\\big.pak");
  }
}

// A volume file cut short inside a stored file's bytes after the run read
// its table (a download folder the player's programs can write to): a read
// error, never a shorter file behind a successful copy, whether the file
// lies in one volume or in pieces. Windows keeps an open volume from being
// cut, so the cut is made natively only.
TEST_F(SpannedPackageTest, AVolumeCutInsideAStoredFileIsAReadError) {
#ifdef _WIN32
  GTEST_SKIP() << "an open volume file cannot be cut short on Windows";
#else
  const std::string level = Level();
  struct Case {
    const char* what;
    bool spanned;
  } cases[] = {{"one volume", false}, {"the second of two pieces", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string cutVolume;
    if (c.spanned) {
      WriteVolumes("Levels\\big.pak", level);
      cutVolume = "pkg/setup02.bin";
      // Reads the second volume's table before the cut.
      ASSERT_EQ(CopyPacked("movie.bik", 2), "");
    } else {
      TearDown();
      SetUp();
      temp.Write("pkg/setup01.bin",
                 BankBytes({{"readme.txt", "read me"}, {"Levels\\big.pak", level}}));
      setup->Package().commandLineModule = temp.Write("pkg/package.exe", "MZ without a trailer");
      setup->UseFileList({{"readme.txt", 7, Volume(1)},
                          {"Levels\\big.pak", static_cast<uint32_t>(level.size()), Volume(1)}});
      cutVolume = "pkg/setup01.bin";
      ASSERT_EQ(CopyPacked("readme.txt", 1), "");
    }
    const std::string whole = temp.Read(cutVolume);
    const size_t at = whole.find(level.substr(level.size() - 4000, 64));
    ASSERT_NE(at, std::string::npos) << "the file's last bytes are stored as they are";
    std::filesystem::resize_file(temp.File(cutVolume), at);
    std::filesystem::remove(temp.File("dest/out.bin"));
    for (const bool checked : {true, false}) {
      SCOPED_TRACE(checked ? "with its CRC" : "without a CRC");
      EXPECT_EQ(CopyPacked("Levels\\big.pak", 1,
                           checked ? std::optional<uint32_t>(InstallerCrc(level)) : std::nullopt),
                "File read error:\n" + setup->Package().sourceDir + "Levels\\big.pak");
      EXPECT_FALSE(FileOps::PathExists(temp.File("dest/out.bin")));
    }
  }
#endif
}

// What a reader that does not know the piece list meets (an installer made
// before it): an entry it cannot unpack, never the list's bytes as the file.
TEST_F(SpannedPackageTest, AReaderWithoutPiecesFindsNothingToInstall) {
  WriteVolumes("Levels\\big.pak", Level());
  QFBank bank;
  ASSERT_TRUE(bank.Open(temp.File("pkg/setup01.bin").c_str()));
  ASSERT_TRUE(bank.LoadHeader());
  EXPECT_EQ(bank.FindEntry("levels\\big.pak").packing, BankPacking::kSpanned);
  QIFStreamB entry;
  EXPECT_FALSE(entry.Open(bank, "levels\\big.pak"));
  char byte;
  EXPECT_EQ(entry.Read(&byte, 1), 0);
}

// A file of many chunks: the sum covers every byte in order, and the sum of
// the same bytes in another order fails.
TEST_F(PackageTest, LargeFilesAreCheckedWhole) {
  std::string large(10 * 1024 * 1024 + 12345, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 2654435761u) >> 13);
  setup->Package().commandLineModule = temp.Write("pkg/package.exe", "MZ without a trailer");
  temp.Write("pkg/setup01.bin", BankBytes({{"world.pak", large}}));
  setup->UseFileList({{"world.pak", static_cast<uint32_t>(large.size()), Volume(1)}});
  texts.texts["SETUP_STR_ERR_FILE_CRC"] = "CRC error: %1";
  std::string swapped = large;
  const size_t a = 5 * 1024 * 1024 + 1, b = 9 * 1024 * 1024 + 7;
  ASSERT_NE(large[a], large[b]);
  std::swap(swapped[a], swapped[b]);  // the same bytes in another order
  struct Case {
    const char* what;
    uint32_t crc;
    std::string error;
  } cases[] = {
      {"the right sum", InstallerCrc(large), ""},
      {"the sum of the bytes in another order", InstallerCrc(swapped),
       "CRC error: " + setup->installDir + "\\out.bin"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopyPacked("world.pak", 1, c.crc), c.error) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(temp.Read("dest/out.bin"), large) << c.what;
    }
  }
}
