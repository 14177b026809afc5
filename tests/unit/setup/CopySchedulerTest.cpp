// The copy scheduler on its own, with files held at a gate: when the copy
// step must wait, what a stop and a failure do to the files after them, and
// when a failure is over.
#include <gtest/gtest.h>

#include "Setup/CopyScheduler.h"
#include "support/setup/GatedCopier.h"

namespace {
constexpr std::chrono::milliseconds kLimit(30000);

class CopySchedulerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    copier.Open();
    scheduler.Stop();
  }
  void Hand(int count) {
    for (int i = 0; i < count; ++i)
      ASSERT_TRUE(scheduler.Hand(GatedJob("s" + std::to_string(i), "d" + std::to_string(i))));
  }
  GatedCopier copier;
  CopyScheduler scheduler{copier};
};
}  // namespace

TEST_F(CopySchedulerTest, TheStepWaitsOnlyWhenTheFilesInHandMustEndFirst) {
  EXPECT_FALSE(scheduler.MustWait(false)) << "nothing in hand";
  Hand(1);
  ASSERT_TRUE(copier.WaitEntered(1));
  EXPECT_FALSE(scheduler.MustWait(true)) << "room, and the next file can overlap";
  EXPECT_TRUE(scheduler.MustWait(false)) << "the next file must not overlap (a disc, the end)";
  Hand(CopyScheduler::kFilesInHand - 1);
  EXPECT_FALSE(scheduler.HasRoom());
  EXPECT_TRUE(scheduler.MustWait(true)) << "every slot taken";
  copier.Open();
  ASSERT_TRUE(scheduler.WaitForIdle(kLimit));
  EXPECT_FALSE(scheduler.MustWait(false));
  EXPECT_EQ(scheduler.FilesStarted(), CopyScheduler::kFilesInHand);
}

TEST_F(CopySchedulerTest, AStopEndsTheFilesBeingCopiedAndBeginsNoOther) {
  Hand(4);
  ASSERT_TRUE(copier.WaitEntered(CopyScheduler::kWorkers));
  scheduler.RequestStop();
  EXPECT_TRUE(scheduler.MustWait(true)) << "a stop is waited for";
  ASSERT_TRUE(scheduler.WaitForIdle(kLimit));
  EXPECT_EQ(copier.Stopped(), CopyScheduler::kWorkers);
  EXPECT_EQ(copier.Entered(), CopyScheduler::kWorkers)
      << "the files waiting their turn were not begun";
  // Over once nothing is in hand: the next file is copied.
  EXPECT_FALSE(scheduler.SettleBeforeNextFile());
  copier.Open();
  Hand(1);
  ASSERT_TRUE(scheduler.WaitForIdle(kLimit));
  EXPECT_EQ(copier.Entered(), CopyScheduler::kWorkers + 1);
}

TEST_F(CopySchedulerTest, AFailureIsReportedOnceAndEndsWhenTheNextFileStarts) {
  Hand(1);
  ASSERT_TRUE(copier.WaitEntered(1));
  std::string text;
  EXPECT_FALSE(scheduler.TakeError(text)) << "not while the file is in hand";
  copier.Open("Cannot write %1.");
  ASSERT_TRUE(scheduler.WaitForIdle(kLimit));
  EXPECT_FALSE(scheduler.MustWait(true));
  // Not yet reported: the next file must report it before it starts.
  EXPECT_TRUE(scheduler.SettleBeforeNextFile());
  EXPECT_EQ(scheduler.WaitForFilesInHand(), "Cannot write d0.");
  // Reported: the next file clears it.
  EXPECT_FALSE(scheduler.SettleBeforeNextFile());
  EXPECT_FALSE(scheduler.TakeError(text));
  EXPECT_EQ(text, "");
}

TEST_F(CopySchedulerTest, ProgressNamesTheFileBegunLastAndCountsItsBytes) {
  Hand(1);
  ASSERT_TRUE(copier.WaitEntered(1));
  ASSERT_TRUE(copier.Advance(300));
  CopyScheduler::Progress progress = scheduler.ReadProgress();
  EXPECT_EQ(progress.bytesDone, 300);
  EXPECT_EQ(progress.sourceName, "s0");
  EXPECT_EQ(progress.destinationName, "d0");
  scheduler.ResetBytes();
  EXPECT_EQ(scheduler.BytesDone(), 0);
}
