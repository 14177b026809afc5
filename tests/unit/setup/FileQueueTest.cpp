// The queue keeps listed files as places in the file list and gives them
// back whole: the same source, destination, logs, disc, volume and CRC as an
// item made in full.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Setup/FileQueue.h"

namespace {

std::unique_ptr<CSetupFileItem> Owned(const std::string& source, const std::string& destination) {
  auto item = std::make_unique<CSetupFileItem>(StringList{"Own.log"});
  item->source = source;
  item->destination = destination;
  return item;
}

struct Expected {
  std::string source, destination;
  StringList logNames;
  const CCdRom* cd;
  int volume;
  uint32_t storedSize;
  std::optional<uint32_t> crc;
};

class FileQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list = std::make_shared<const PackageFileList>(
        std::vector<FileListEntry>{{"Levels\\a.pak.gz", 10, Volume(1)},
                                   {"Levels\\sub\\b.txt", 20, Volume(0)},
                                   {"Movies\\intro.bik", 30, Volume(2)}});
    // Two lines of the one list: "Levels" to "Game\Maps" with a log, and
    // "Movies" to "Game\Movies" from a disc.
    const size_t levels = queue.AddLine({list, 6, "Game\\Maps", {"UnInstall.log"}, nullptr});
    const size_t movies = queue.AddLine({list, 6, "Game\\Movies", {}, &disc});
    queue.InsertListed(0, levels, 0);
    queue.InsertListed(1, levels, 1);
    queue.push_back(Owned("readme.txt", "Game\\readme.txt"));
    queue.InsertListed(0, movies, 2);  // a line may go anywhere, the head too
  }
  void ExpectQueue(const std::vector<Expected>& expected) {
    ASSERT_EQ(queue.size(), expected.size());
    size_t i = 0;
    for (const auto& item : queue) {
      SCOPED_TRACE(expected[i].source);
      EXPECT_EQ(item->source, expected[i].source);
      EXPECT_EQ(queue.SourceOf(i), expected[i].source);
      EXPECT_EQ(item->destination, expected[i].destination);
      EXPECT_EQ(item->logNames, expected[i].logNames);
      EXPECT_EQ(item->cd, expected[i].cd);
      EXPECT_EQ(item->volume.Number(), expected[i].volume);
      EXPECT_EQ(item->storedSize, expected[i].storedSize);
      EXPECT_EQ(item->expectedCrc, expected[i].crc);
      EXPECT_FALSE(queue.IsDirectory(i));
      ++i;
    }
  }
  CCdRom disc{"VANTOR_2", "disc2.id", ""};
  FileListPointer list;
  FileQueue queue;
};

TEST_F(FileQueueTest, ListedFilesComeBackWholeBesideItemsKeptWhole) {
  queue.SetExpectedCrc(1, 0xfc891918u);  // listed
  queue.SetExpectedCrc(3, 7);            // kept whole
  ExpectQueue(
      {{"Movies\\intro.bik", "Game\\Movies\\intro.bik", {}, &disc, 2, 30, std::nullopt},
       {"Levels\\a.pak.gz", "Game\\Maps\\a.pak", {"UnInstall.log"}, nullptr, 1, 10, 0xfc891918u},
       {"Levels\\sub\\b.txt",
        "Game\\Maps\\sub\\b.txt",
        {"UnInstall.log"},
        nullptr,
        0,
        20,
        std::nullopt},
       {"readme.txt", "Game\\readme.txt", {"Own.log"}, nullptr, -1, 0, 7u}});
  // A copy is the caller's: changing it leaves the queue as it was.
  auto copy = queue.CopyAt(1);
  copy->destination = "elsewhere";
  copy->expectedCrc.reset();
  EXPECT_EQ(queue.At(1)->destination, "Game\\Maps\\a.pak");
  EXPECT_EQ(queue.At(1)->expectedCrc, 0xfc891918u);
}

TEST_F(FileQueueTest, TakenInOrderAndTheListLetGoWithItsLastFile) {
  const std::weak_ptr<const PackageFileList> watch = list;
  list.reset();  // the model lets go of its list once the queue is built
  EXPECT_FALSE(watch.expired()) << "the queue's lines keep it";
  std::vector<std::string> taken;
  auto item = queue.TakeFront();
  taken.push_back(item->destination);
  // Put back at the head (a disc change waits for the files in hand).
  queue.push_front(std::move(item));
  ASSERT_EQ(queue.size(), 4u);
  while (!queue.empty()) {
    item = queue.TakeFront();
    taken.push_back(item->destination);
    if (item->source == "Levels\\sub\\b.txt") {
      EXPECT_TRUE(watch.expired()) << "no listed file left, yet the list is held";
    }
  }
  EXPECT_EQ(taken, (std::vector<std::string>{"Game\\Movies\\intro.bik", "Game\\Movies\\intro.bik",
                                             "Game\\Maps\\a.pak", "Game\\Maps\\sub\\b.txt",
                                             "Game\\readme.txt"}));
  // A line added after the last one went still works.
  list =
      std::make_shared<const PackageFileList>(std::vector<FileListEntry>{{"x.dat", 1, Volume(1)}});
  queue.InsertListed(0, queue.AddLine({list, 0, "Out\\", {}, nullptr}), 0);
  EXPECT_EQ(queue.TakeFront()->destination, "Out\\x.dat");
}

}  // namespace
