/*
 * Checks how a package executable's trailing volume table is read. PackageBytes builds an image
 * followed by volumes and a trailer. ReadVolumeTable fills volumeTable.extents with each volume's
 * start and size, sets read, and logs one line per volume. SelectVolume copies a volume's extent
 * into current. VolumeFileName and LocateVolumeFiles cover volumes kept as separate files beside
 * the installer or the package.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Common/AppFrame.h"
#include "support/setup/PackageBytes.h"
#include "support/setup/SetupFixture.h"

using VolumeTableTest = SetupFixture;

// A 1000-byte image followed by a 300-byte volume gives start 1000 and size 300, logged under the
// file name setup01.bin.
TEST_F(VolumeTableTest, OneVolumeBeforeTheTrailer) {
  const std::string path =
      temp.Write("p.exe", PackageBytes(std::string(1000, 'M'), {std::string(300, 'v')}));
  CapturingAppFrame capture;
  setup->Package().ReadVolumeTable(path);
  ASSERT_EQ(setup->Package().volumeTable.extents.size(), 1u);
  EXPECT_EQ(setup->Package().volumeTable.extents[0].start, 1000);
  EXPECT_EQ(setup->Package().volumeTable.extents[0].size, 300);
  EXPECT_TRUE(setup->Package().volumeTable.read);
  EXPECT_EQ(capture.lines, StringList({"setup01.bin start=1000 size=300"}));
}

// Starts add up from the image: "MZ" is 2 bytes, so the 7-byte volume starts at 2 and the 11-byte
// one at 2 + 7 = 9.
TEST_F(VolumeTableTest, TwoVolumesCountBackFromTheTrailer) {
  const std::string path =
      temp.Write("p.exe", PackageBytes("MZ", {std::string(7, 'a'), std::string(11, 'b')}));
  setup->Package().ReadVolumeTable(path);
  ASSERT_EQ(setup->Package().volumeTable.extents.size(), 2u);
  EXPECT_EQ(setup->Package().volumeTable.extents[0].start, 2);
  EXPECT_EQ(setup->Package().volumeTable.extents[1].start, 9);
  EXPECT_EQ(setup->Package().volumeTable.extents[1].size, 11);
  PackageSource::SelectVolume(setup->Package().volumeTable, Volume(2));
  EXPECT_EQ(setup->Package().volumeTable.current.start, 9);
  // No extent exists for volume 3, so current gets size 0.
  PackageSource::SelectVolume(setup->Package().volumeTable, Volume(3));
  EXPECT_EQ(setup->Package().volumeTable.current.size, 0) << "volume 3 is a volume file";
}

// Every malformed trailer leaves the extents empty, marks the table as read and logs nothing.
TEST_F(VolumeTableTest, WhatIsNotATrailer) {
  const std::string image(64, 'M');
  const std::string volume(10, 'v');
  std::string badCount = PackageBytes(image, {volume});
  // Claims two sizes in a record long enough for one.
  badCount.replace(badCount.size() - 4 - 8, 4, Int32Bytes(2));
  std::string belowZero = PackageBytes("", {volume});
  belowZero.replace(belowZero.size() - 8, 4, Int32Bytes(500));
  const std::pair<const char*, std::string> cases[] = {
      {"plain executable", image},
      {"lower-case magic", PackageBytes(image, {volume}, std::string("bank\0", 5))},
      {"magic without its zero", PackageBytes(image, {volume}, "BANK\xff")},
      {"count that does not fit", badCount},
      {"sizes below the file's start", belowZero},
      {"empty file", ""},
      {"length beyond the file", std::string("xy") + Int32Bytes(1000)},
  };
  // Each case rewrites the same p.exe and captures its log lines afresh.
  for (const auto& [name, bytes] : cases) {
    CapturingAppFrame capture;
    setup->Package().ReadVolumeTable(temp.Write("p.exe", bytes));
    EXPECT_TRUE(setup->Package().volumeTable.extents.empty()) << name;
    EXPECT_TRUE(setup->Package().volumeTable.read) << name;
    EXPECT_TRUE(capture.lines.empty()) << name;
  }
  // A missing file also yields no extents.
  setup->Package().ReadVolumeTable(temp.File("missing.exe"));
  EXPECT_TRUE(setup->Package().volumeTable.extents.empty());
}

TEST_F(VolumeTableTest, VolumeFileNames) {
  // The number is padded to two digits and grows past them, as in 100.
  EXPECT_EQ(PackageSource::VolumeFileName(1), "setup01.bin");
  EXPECT_EQ(PackageSource::VolumeFileName(12), "setup12.bin");
  EXPECT_EQ(PackageSource::VolumeFileName(100), "setup100.bin");
}

// A volume file in sourceDir wins over one beside the package. With neither present (readme.txt is
// not a volume), the search fails.
TEST_F(VolumeTableTest, VolumeFilesFoundBesideTheInstallerOrThePackage) {
  setup->Package().sourceDir = temp.Path() + kSep + "cwd" + kSep;
  temp.Write("cwd/readme.txt", "");
  setup->Package().commandLineModule = temp.Write("pkg/package.exe", "MZ");
  EXPECT_FALSE(setup->Package().LocateVolumeFiles());
  temp.Write("pkg/setup01.bin", "bank");
  ASSERT_TRUE(setup->Package().LocateVolumeFiles());
  EXPECT_EQ(setup->Package().volumeDir, temp.Path() + kSep + "pkg" + kSep);
  temp.Write("cwd/setup01.bin", "bank");
  ASSERT_TRUE(setup->Package().LocateVolumeFiles());
  EXPECT_EQ(setup->Package().volumeDir, setup->Package().sourceDir);
}
