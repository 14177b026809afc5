#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "QStream/BlockSpare.h"
#include "QStream/QStream.h"

TEST(BlockSpareTest, CapacityClasses) {
  struct Case {
    size_t n, capacity;
  } cases[] = {
      {0, BlockSpare::kSmallest},
      {1, BlockSpare::kSmallest},
      {4096, 4096},
      {4097, 8192},
      {65536, 65536},
      {65537, 131072},
      {BlockSpare::kLargest, BlockSpare::kLargest},
      {BlockSpare::kLargest + 1, BlockSpare::kLargest + 1},
  };
  for (const Case& c : cases) EXPECT_EQ(BlockSpare::CapacityFor(c.n), c.capacity) << c.n;
}

TEST(BlockSpareTest, AGivenBlockIsTakenAgainForItsClassOnly) {
  BlockSpare::Keeper keeper;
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
  EXPECT_EQ(BlockSpare::KeptCount(), 2);
}

TEST(BlockSpareTest, KeepsAtMostItsShareAndNothingAboveTheLargestClass) {
  BlockSpare::Keeper keeper;
  std::vector<void*> blocks;
  for (int i = 0; i < BlockSpare::kKept + 3; ++i) blocks.push_back(BlockSpare::Take(8192));
  for (void* b : blocks) BlockSpare::Give(b, 8192);
  EXPECT_EQ(BlockSpare::KeptCount(), BlockSpare::kKept);

  const size_t huge = BlockSpare::kLargest * 2;
  void* big = BlockSpare::Take(huge);
  ASSERT_NE(big, nullptr);
  BlockSpare::Give(big, BlockSpare::CapacityFor(huge));
  EXPECT_EQ(BlockSpare::KeptCount(), BlockSpare::kKept);
}

TEST(BlockSpareTest, OnlyAThreadWithAKeeperKeepsBlocksAndOnlyWhileItLives) {
  void* b = BlockSpare::Take(50000);
  BlockSpare::Give(b, BlockSpare::CapacityFor(50000));
  EXPECT_EQ(BlockSpare::KeptCount(), 0) << "no keeper: straight to the heap";

  int keptThere = -1;
  int keptAfter = -1;
  std::thread worker([&] {
    {
      BlockSpare::Keeper keeper;
      BlockSpare::Give(BlockSpare::Take(50000), BlockSpare::CapacityFor(50000));
      keptThere = BlockSpare::KeptCount();
      {
        BlockSpare::Keeper inner;  // a keeper within a keeper: its own blocks
        EXPECT_EQ(BlockSpare::KeptCount(), 0);
      }
      EXPECT_EQ(BlockSpare::KeptCount(), 1) << "the outer keeper is in use again";
    }
    keptAfter = BlockSpare::KeptCount();
    // Given after the keeper is gone, as a block freed late in a thread's life is.
    BlockSpare::Give(BlockSpare::Take(50000), BlockSpare::CapacityFor(50000));
  });
  worker.join();
  EXPECT_EQ(keptThere, 1);
  EXPECT_EQ(keptAfter, 0);

  // A block taken here and freed on a thread with a keeper goes to that one.
  BlockSpare::Keeper keeper;
  void* here = BlockSpare::Take(50000);
  std::thread other([&] {
    BlockSpare::Keeper theirs;
    BlockSpare::Give(here, BlockSpare::CapacityFor(50000));
    keptThere = BlockSpare::KeptCount();
  });
  other.join();
  EXPECT_EQ(keptThere, 1);
  EXPECT_EQ(BlockSpare::KeptCount(), 0);
}

TEST(BlockSpareTest, BuffersToFillAreReusedAndZeroedBuffersStayZero) {
  BlockSpare::Keeper keeper;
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
}
