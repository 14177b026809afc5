#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/PackedFiles.h"
#include "QStream/BankWriter.h"
#include "support/setup/PackageBytes.h"
#include "support/setup/SetupFixture.h"

class PackageTest : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    setup->run.appName = "Vantor";
    setup->sourceDir = temp.Path() + kSep + "src" + kSep;
    temp.Write("src/.keep", "");
    setup->installDir = temp.Path() + kSep + "dest";
    auto log = std::make_unique<CSetupLogFileItem>();
    log->fileName = "UnInstall.log";
    setup->logItems.push_back(std::move(log));
  }
  std::string SupportFolder() { return setup->TempDirFor("Vantor").substr(temp.Path().size() + 1); }
  std::string Support(const std::string& relative) {
    return temp.Read(SupportFolder() + "/" + relative);
  }
  // pkg/package.exe with volume 1 embedded, and volume 2 the volume file
  // beside it.
  void PackageWithTwoVolumes(const std::string& volume1, const std::string& volume2) {
    const std::string record = std::string("BANK\0", 5) + Int32Bytes(1) +
                               Int32Bytes(static_cast<uint32_t>(volume1.size()));
    setup->commandLineModule =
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
  setup->ExtractSupportFiles();
  EXPECT_EQ(Support("data/sub/a.bmp"), "BMa");
  EXPECT_EQ(Support("setup.crc"), "x 1\n");
  EXPECT_TRUE(setup->supportFilesExtracted);
  FileOps::RemoveFile(temp.File(SupportFolder() + "/setup.crc"));
  setup->ExtractSupportFiles();
  EXPECT_FALSE(FileOps::PathExists(temp.File(SupportFolder() + "/setup.crc")))
      << "extracted once only";
}

TEST_F(PackageTest, EntriesThatWouldLeaveTheTemporaryDirectoryAreNotWritten) {
  fakes.resources.Add("SETUP_3RD_PARTY_AND_DATA", RawBankBytes({{"..\\evil.txt", "EVIL"},
                                                                {"c:\\abs.txt", "ABS"},
                                                                {"ok.txt", "OK"},
                                                                {"a\\..\\..\\up.txt", "UP"}}));
  CapturingAppFrame capture;
  setup->ExtractSupportFiles();
  EXPECT_EQ(Support("ok.txt"), "OK");
  EXPECT_FALSE(FileOps::PathExists(temp.File("evil.txt")));
  EXPECT_FALSE(FileOps::PathExists(temp.File("up.txt")));
  int refused = 0;
  for (const auto& line : capture.lines)
    refused += line.find("would leave the temporary directory") != std::string::npos;
  EXPECT_EQ(refused, 3);
}

TEST_F(PackageTest, NoSupportBankIsNoError) {
  setup->ExtractSupportFiles();
  EXPECT_TRUE(setup->supportFilesExtracted);
  EXPECT_FALSE(FileOps::PathExists(temp.File(SupportFolder())));
}

TEST_F(PackageTest, PackedFilesFromAnEmbeddedVolumeAndAVolumeFile) {
  const std::string level = std::string(100000, 'L') + "end";
  const std::string volume1 =
      BankBytes({{"Levels\\a.pak.gz", GzipBytes(level)}, {"readme.txt", "read me"}});
  PackageWithTwoVolumes(volume1, BankBytes({{"Movies\\intro.bik", "BIK"}}));
  setup->fileList = {{"Levels\\a.pak.gz", 0, Volume(1)}, {"Movies\\intro.bik", 3, Volume(2)}};
  setup->fileListLoaded = true;

  EXPECT_EQ(CopyPacked("levels\\a.pak.gz", 1, InstallerCrc(level)), "");
  EXPECT_EQ(temp.Read("dest/out.bin"), level);
  // Only an embedded volume exists, so volume 2 is a volume file; it is
  // looked for beside the installer (volumeDir) only.
  setup->volumeDir = temp.Path() + kSep + "pkg" + kSep;
  EXPECT_EQ(CopyPacked("Movies\\intro.bik", 2), "");
  EXPECT_EQ(temp.Read("dest/out.bin"), "BIK");
  EXPECT_EQ(CopyPacked("Levels\\missing.pak", 1),
            "File read error:\n" + setup->sourceDir + "Levels\\missing.pak");
  EXPECT_EQ(CopyPacked("Movies\\intro.bik", 3),
            "File read error:\n" + setup->sourceDir + "Movies\\intro.bik")
      << "setup03.bin does not exist";
}

TEST_F(PackageTest, TheSourceLineNamesTheFileReallyRead) {
  PackageWithTwoVolumes(BankBytes({{"Levels\\a.pak", "level"}}),
                        BankBytes({{"Movies\\intro.bik", "BIK"}}));
  setup->volumeDir = temp.Path() + kSep + "pkg" + kSep;
  setup->fileList = {{"Levels\\a.pak", 0, Volume(1)}, {"Movies\\intro.bik", 3, Volume(2)}};
  setup->fileListLoaded = true;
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

// Stored files of an embedded volume are read straight from their place in
// the package; everything else goes through the bank. Both must give the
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
      {"movie.bik", 2, false, ""},   // a volume file, not the package
      {"readme.txt", 0, false, ""},  // a data resource
      {"readme.txt", 3, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " in volume " + std::to_string(c.volume));
    uint32_t offset = 0;
    uint32_t size = 0;
    ASSERT_EQ(packed.FindStoredRange(Volume(c.volume), c.name, offset, size), c.straight);
    if (!c.straight) continue;
    ASSERT_LE(static_cast<uint64_t>(offset) + size, bytes.size());
    EXPECT_EQ(bytes.substr(offset, size), c.content);
  }

  setup->commandLineModule = package;
  setup->volumeDir = temp.Path() + kSep + "pkg" + kSep;
  setup->fileList = {{"Levels\\a.pak.gz", 0, Volume(1)},
                     {"readme.txt", 0, Volume(1)},
                     {"notes.txt", 0, Volume(1)},
                     {"movie.bik", 0, Volume(2)}};
  setup->fileListLoaded = true;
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
  setup->commandLineModule = temp.Write("pkg/package.exe", "MZ without a trailer");
  setup->fileList = {{"a.bin", 3, Volume(1)}};
  setup->fileListLoaded = true;
  EXPECT_EQ(CopyPacked("a.bin", 1), "Volume file missing");
  temp.Write("pkg/setup01.bin", BankBytes({{"a.bin", "AAA"}}));
  // The volumes are looked for once per run, so the second file fails at the
  // bank instead.
  EXPECT_EQ(CopyPacked("a.bin", 1), "File read error:\n" + setup->sourceDir + "a.bin");
}

TEST_F(PackageTest, VolumeFilesInThePackageDirectory) {
  setup->commandLineModule = temp.Write("pkg/package.exe", "MZ without a trailer");
  temp.Write("pkg/setup01.bin", BankBytes({{"a.bin", "AAA"}}));
  setup->fileList = {{"a.bin", 3, Volume(1)}};
  setup->fileListLoaded = true;
  EXPECT_EQ(CopyPacked("a.bin", 1), "");
  EXPECT_EQ(temp.Read("dest/out.bin"), "AAA");
  EXPECT_EQ(setup->volumeDir, temp.Path() + kSep + "pkg" + kSep);
}
