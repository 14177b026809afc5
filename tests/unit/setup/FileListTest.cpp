/*
 * Checks the package's file list, a table of stored names with stored sizes and volumes, and how
 * the setup uses it. It covers looking up a name's volume and turning a directory line into queue
 * items, either from the list or from the disk. It also covers attaching CRC entries to queued
 * items, and loading and releasing the list. SetUp installs a three-entry list through
 * UseFileList, so every test starts from the same table. Queue flattens the file queue into source
 * and destination pairs for comparison.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>

#include "support/setup/SetupFixture.h"

class FileListTest : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    // Volume(0) counts as the package's own volume, not as a volume file, as the AnyFileListVolume
    // checks below show.
    setup->UseFileList({{"Levels\\a.pak.gz", 10, Volume(1)},
                        {"Levels\\b.txt", 20, Volume(0)},
                        {"Other\\c.dat", 30, Volume(2)}});
  }
  std::vector<std::pair<std::string, std::string>> Queue() const {
    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& item : setup->fileQueue) items.emplace_back(item->source, item->destination);
    return items;
  }
  using Pairs = std::vector<std::pair<std::string, std::string>>;
};

// Lookup ignores case in the whole name but needs the .gz ending as stored, so a.pak without it is
// unknown and comes back Loose.
TEST_F(FileListTest, VolumeLookupIgnoresCaseButNotTheGzEnding) {
  EXPECT_EQ(setup->FileListVolume("levels\\A.PAK.GZ"), Volume(1));
  EXPECT_EQ(setup->FileListVolume("Levels\\a.pak"), Volume::Loose());
  EXPECT_EQ(setup->FileListVolume("Levels\\b.txt"), Volume(0));
  EXPECT_TRUE(setup->AnyFileListVolume());
  setup->UseFileList({{"x", 1, Volume(0)}, {"y", 1, Volume::Loose()}});
  EXPECT_FALSE(setup->AnyFileListVolume()) << "the package's own volume is no volume file";
  // With fileListLoaded cleared, lookup answers Loose even for a name that is in the list.
  setup->fileListLoaded = false;
  EXPECT_EQ(setup->FileListVolume("x"), Volume::Loose());
}

TEST_F(FileListTest, DirectoryNotOnDiskComesFromTheListByPlainPrefix) {
  size_t position = 0;
  setup->EnumerateDirectory({"UnInstall.log"}, temp.Path() + kSep, "LeVels", "Game\\LeVels",
                            nullptr, position);
  EXPECT_EQ(Queue(), (Pairs{{"Levels\\a.pak.gz", "Game\\LeVels\\a.pak"},
                            {"Levels\\b.txt", "Game\\LeVels\\b.txt"}}));
  EXPECT_EQ(position, 2u);
  EXPECT_EQ(setup->fileQueue.At(0)->volume, Volume(1));
  EXPECT_EQ(setup->fileQueue.At(0)->storedSize, 10u);
  EXPECT_EQ(setup->fileQueue.At(1)->logNames, StringList({"UnInstall.log"}));

  setup->fileQueue.clear();
  position = 0;
  // The prefix is matched as plain text, not as a whole path part. Lev matches Levels, and the
  // leftover els is kept after Dest, giving Destels\a.pak.
  setup->EnumerateDirectory({}, temp.Path() + kSep, "Lev", "Dest", nullptr, position);
  EXPECT_EQ(Queue(),
            (Pairs{{"Levels\\a.pak.gz", "Destels\\a.pak"}, {"Levels\\b.txt", "Destels\\b.txt"}}));
}

// A directory that exists on disk and is not in the list is walked recursively, and a dot
// directory such as .svn is skipped. The .gz ending is dropped here too (x.gz becomes x), and
// every item is Loose.
TEST_F(FileListTest, DiskDirectoryDepthFirstSkippingDotDirectories) {
  temp.Write("pkg/Data/sub/x.gz", "1");
  temp.Write("pkg/Data/.svn/entries", "skip");
  temp.Write("pkg/Data/top.txt", "2");
  temp.Write("pkg/Data/sub/deeper/y.bin", "3");
  size_t position = 0;
  setup->EnumerateDirectory({}, temp.Path() + kSep + "pkg" + kSep, "Data", "Game", nullptr,
                            position);
  Pairs items = Queue();
  std::sort(items.begin(), items.end());  // the file system decides the order
  EXPECT_EQ(items, (Pairs{{"Data\\sub\\deeper\\y.bin", "Game\\sub\\deeper\\y.bin"},
                          {"Data\\sub\\x.gz", "Game\\sub\\x"},
                          {"Data\\top.txt", "Game\\top.txt"}}));
  for (const auto& item : setup->fileQueue) EXPECT_EQ(item->volume, Volume::Loose());
  // Subdirectories come at the point where they are found, whole.
  std::vector<size_t> subPositions;
  for (size_t i = 0; i < setup->fileQueue.size(); ++i)
    if (setup->fileQueue.At(i)->source.find("\\sub\\") != std::string::npos)
      subPositions.push_back(i);
  ASSERT_EQ(subPositions.size(), 2u);
  EXPECT_EQ(subPositions[1], subPositions[0] + 1);
}

// A folder beside the package named like a directory the package carries
// (planted in a downloads folder, or left there) is not its contents.
TEST_F(FileListTest, TheListWinsOverAFolderOfTheSameNameOnDisk) {
  // Levels is named in the list, so the list alone decides its contents and planted.dat is
  // ignored.
  temp.Write("pkg/Levels/planted.dat", "x");
  size_t position = 0;
  setup->EnumerateDirectory({}, temp.Path() + kSep + "pkg" + kSep, "Levels", "Game", nullptr,
                            position);
  EXPECT_EQ(Queue(),
            (Pairs{{"Levels\\a.pak.gz", "Game\\a.pak"}, {"Levels\\b.txt", "Game\\b.txt"}}));
}

#ifndef _WIN32
// A folder on disk the list does not name is walked without following a
// link: neither a loop back up nor a way out to the system's folders.
TEST_F(FileListTest, DiskWalkPassesOverLinks) {
  // Three links are made: one back to the parent, one to a system folder and one to a file. None
  // of them appears in the queue, the file link included.
  temp.Write("pkg/Loose/a.txt", "1");
  temp.Write("pkg/Loose/sub/b.txt", "2");
  const std::string loose = temp.Path() + "/pkg/Loose/";
  ASSERT_EQ(symlink("..", (loose + "sub/up").c_str()), 0);
  ASSERT_EQ(symlink("/etc", (loose + "system").c_str()), 0);
  ASSERT_EQ(symlink((loose + "a.txt").c_str(), (loose + "alias.txt").c_str()), 0);
  size_t position = 0;
  setup->EnumerateDirectory({}, temp.Path() + kSep + "pkg" + kSep, "Loose", "Game", nullptr,
                            position);
  Pairs items = Queue();
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items,
            (Pairs{{"Loose\\a.txt", "Game\\a.txt"}, {"Loose\\sub\\b.txt", "Game\\sub\\b.txt"}}));
}
#endif

// EnumerateDirectory inserts at position instead of appending. The existing tail stays behind the
// new item, and position moves past the one item added.
TEST_F(FileListTest, InsertsAtThePositionGiven) {
  auto tail = std::make_unique<CSetupFileItem>();
  tail->source = "tail";
  setup->fileQueue.push_back(std::move(tail));
  size_t position = 0;
  setup->EnumerateDirectory({}, temp.Path() + kSep, "Other", "O", nullptr, position);
  EXPECT_EQ(Queue(), (Pairs{{"Other\\c.dat", "O\\c.dat"}, {"tail", ""}}));
  EXPECT_EQ(position, 1u);
}

// An item matches a CRC name after its own .gz ending is removed, compared without case. When two
// entries match, the later one wins (2 over 1). An entry written with .gz matches nothing, since
// x.gz is compared as x.
TEST_F(FileListTest, CrcEntriesAttachToEveryItemOfTheirNameAndSkipDirectoryItems) {
  auto add = [&](const std::string& source, bool directory) {
    auto item = std::make_unique<CSetupFileItem>();
    item->source = source;
    item->isDirectory = directory;
    setup->fileQueue.push_back(std::move(item));
  };
  add("Levels\\a.pak.gz", true);
  add("Levels\\a.pak.gz", false);
  add("levels\\A.PAK", false);
  add("x.gz", false);
  auto crc = [&](const std::string& name, uint32_t value) {
    setup->crcList.push_back({name, value});
  };
  crc("Levels\\a.pak", 1);
  crc("LEVELS\\a.pak", 2);
  crc("x.gz", 3);  // written with the .gz ending: attaches to nothing
  ScriptInterpreter::AttachCrcs(*setup, 0, setup->fileQueue.size());
  // A directory item with the same name gets no CRC.
  EXPECT_FALSE(setup->fileQueue.At(0)->expectedCrc);
  EXPECT_EQ(setup->fileQueue.At(1)->expectedCrc, 2u) << "a later entry wins";
  // Every copy of a listed file is checked, a second line of it too.
  EXPECT_EQ(setup->fileQueue.At(2)->expectedCrc, 2u);
  EXPECT_FALSE(setup->fileQueue.At(3)->expectedCrc);
}

// With no SETUP_FILE_LIST resource, fileListLoaded stays false, so a later call tries the resource
// again.
TEST_F(FileListTest, LoadedFromTheResourceOnceItIsThere) {
  setup->fileList.reset();
  setup->fileListLoaded = false;
  setup->LoadFileList();
  EXPECT_FALSE(setup->fileListLoaded) << "no resource: tried again next time";
  // Two entries: count, then name, stored size and volume of each.
  const std::string bytes = std::string("\x02\0\0\0", 4) + "Levels\\a.pak.gz" +
                            std::string("\0\x10\0\0\0\x01", 6) + "b.txt" +
                            std::string("\0\x05\0\0\0\xff", 6);
  fakes.resources.Add("SETUP_FILE_LIST", bytes);
  setup->LoadFileList();
  ASSERT_TRUE(setup->fileListLoaded);
  ASSERT_TRUE(setup->fileList);
  const PackageFileList& list = *setup->fileList;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.Name(0), "Levels\\a.pak.gz");
  EXPECT_EQ(list.Name(1), "b.txt");
  EXPECT_EQ(list.StoredSize(0), 16u);
  EXPECT_EQ(list.VolumeOf(0), Volume(1));
  EXPECT_EQ(list.VolumeOf(1), Volume::Loose());
  EXPECT_EQ(setup->FileListVolume("LEVELS\\A.PAK.GZ"), Volume(1));
  // Let go of once the queue is built: whether it named a volume file is
  // still known to the copy, and the list is not read again.
  EXPECT_TRUE(setup->AnyFileListVolume());
  // After ReleaseFileList the AnyFileListVolume answer is kept, and a further LoadFileList does
  // not bring the table back.
  setup->ReleaseFileList();
  EXPECT_FALSE(setup->fileList);
  EXPECT_TRUE(setup->AnyFileListVolume());
  setup->LoadFileList();
  EXPECT_FALSE(setup->fileList);
}

// ReleaseLoadLists drops the file list and the CRC list but keeps the AnyFileListVolume answer.
// When cdList holds a disc, the CRC list stays.
TEST_F(FileListTest, TheCrcListOutlivesTheScriptOnlyWhileADiscMayStillNeedIt) {
  setup->crcList = {{"Levels\\a.pak", 1}};
  setup->ReleaseLoadLists();
  EXPECT_FALSE(setup->fileList);
  EXPECT_TRUE(setup->crcList.empty());
  EXPECT_TRUE(setup->AnyFileListVolume());

  setup->crcList = {{"Levels\\a.pak", 1}};
  setup->cdList.push_back(std::make_unique<CCdRom>());
  setup->ReleaseLoadLists();
  EXPECT_EQ(setup->crcList.size(), 1u) << "a disc's folder is read during the copy";
}
