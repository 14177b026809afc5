#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "QStream/BlockSpare.h"
#include "QStream/QStream.h"

namespace {

// Empties this thread's spare so that each test starts from nothing kept.
void DrainSpare() {
  std::vector<void*> taken;
  for (size_t c = BlockSpare::kSmallest; c <= BlockSpare::kLargest; c <<= 1) {
    for (int i = 0; i < BlockSpare::kKept && BlockSpare::KeptCount() > 0; ++i) {
      taken.push_back(BlockSpare::Take(c));
    }
  }
  for (void* b : taken) std::free(b);
  ASSERT_EQ(BlockSpare::KeptCount(), 0);
}

}  // namespace

TEST(BlockSpareTest, CapacityClasses) {
  struct Case {
    size_t n, capacity;
  } cases[] = {
      {0, BlockSpare::kSmallest},           {1, BlockSpare::kSmallest},
      {4096, 4096},                         {4097, 8192},
      {65536, 65536},                       {65537, 131072},
      {BlockSpare::kLargest, BlockSpare::kLargest}, {BlockSpare::kLargest + 1, BlockSpare::kLargest + 1},
  };
  for (const Case& c : cases) EXPECT_EQ(BlockSpare::CapacityFor(c.n), c.capacity) << c.n;
}

TEST(BlockSpareTest, AGivenBlockIsTakenAgainForItsClassOnly) {
  DrainSpare();
  void* a = BlockSpare::Take(100000);  // class 128 KiB
  ASSERT_NE(a, nullptr);
  std::memset(a, 0x5A, BlockSpare::CapacityFor(100000));  // the whole capacity is usable
  BlockSpare::Give(a, BlockSpare::CapacityFor(100000));
  EXPECT_EQ(BlockSpare::KeptCount(), 1);

  void* other = BlockSpare::Take(70000);  // 128 KiB too: the same block
  EXPECT_EQ(other, a);
  EXPECT_EQ(BlockSpare::KeptCount(), 0);
  BlockSpare::Give(other, BlockSpare::CapacityFor(70000));

  void* smaller = BlockSpare::Take(1000);  // another class: a new block
  EXPECT_NE(smaller, a);
  EXPECT_EQ(BlockSpare::KeptCount(), 1);
  BlockSpare::Give(smaller, BlockSpare::CapacityFor(1000));
  DrainSpare();
}

TEST(BlockSpareTest, KeepsAtMostItsShareAndNothingAboveTheLargestClass) {
  DrainSpare();
  std::vector<void*> blocks;
  for (int i = 0; i < BlockSpare::kKept + 3; ++i) blocks.push_back(BlockSpare::Take(8192));
  for (void* b : blocks) BlockSpare::Give(b, 8192);
  EXPECT_EQ(BlockSpare::KeptCount(), BlockSpare::kKept);
  DrainSpare();

  const size_t huge = BlockSpare::kLargest * 2;
  void* big = BlockSpare::Take(huge);
  ASSERT_NE(big, nullptr);
  BlockSpare::Give(big, BlockSpare::CapacityFor(huge));
  EXPECT_EQ(BlockSpare::KeptCount(), 0);
}

TEST(BlockSpareTest, EachThreadKeepsItsOwnAndFreesThemWhenItEnds) {
  DrainSpare();
  void* fromThread = nullptr;
  int keptThere = -1;
  std::thread worker([&] {
    void* b = BlockSpare::Take(50000);
    BlockSpare::Give(b, BlockSpare::CapacityFor(50000));
    fromThread = b;
    keptThere = BlockSpare::KeptCount();
  });
  worker.join();
  EXPECT_EQ(keptThere, 1);
  EXPECT_EQ(BlockSpare::KeptCount(), 0);  // not this thread's
  // A block taken here and freed on another thread goes to that thread's spare.
  void* here = BlockSpare::Take(50000);
  std::thread other([&] {
    BlockSpare::Give(here, BlockSpare::CapacityFor(50000));
    keptThere = BlockSpare::KeptCount();
  });
  other.join();
  EXPECT_EQ(keptThere, 1);
}

TEST(BlockSpareTest, BuffersToFillAreReusedAndZeroedBuffersStayZero) {
  DrainSpare();
  char* first = nullptr;
  {
    RefPtr<QIStreamBuffer> block = QIStreamBuffer::ToFill(200000);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size, 200000u);
    std::memset(block->data, 0xEE, block->size);
    first = block->data;
  }
  {
    RefPtr<QIStreamBuffer> again = QIStreamBuffer::ToFill(150000);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data, first);
    EXPECT_EQ(again->size, 150000u);
  }
  // A buffer promised zeroed never takes a spare block with old bytes in it.
  QIStreamBuffer zeroed(200000);
  ASSERT_EQ(zeroed.size, 200000u);
  EXPECT_NE(zeroed.data, first);
  for (uint32_t i = 0; i < zeroed.size; ++i) ASSERT_EQ(zeroed.data[i], 0) << i;
  // Grown, a spare block keeps its first bytes and the rest reads as zero.
  RefPtr<QIStreamBuffer> grown = QIStreamBuffer::ToFill(4);
  std::memcpy(grown->data, "abcd", 4);
  grown->Resize(300000, 4);
  ASSERT_EQ(grown->size, 300000u);
  EXPECT_EQ(std::memcmp(grown->data, "abcd", 4), 0);
  for (uint32_t i = 4; i < grown->size; ++i) ASSERT_EQ(grown->data[i], 0) << i;
  DrainSpare();
}
