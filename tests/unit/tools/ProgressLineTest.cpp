// The terminal line of a long pack: its figures, and that neither the speed
// nor the time left jumps from one line to the next when pieces finish in
// bursts or the machine slows down.
#include "Tools/setup-pack/ProgressLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using SetupPack::ProgressLine;

TEST(ProgressLine, ShowsFilesMegabytesSpeedAndTimeLeft) {
  ProgressLine line(400000000, 8);
  EXPECT_EQ(line.At(0.25, 0, 0), "packing 0/8 files, 0/400 MB, 0%");
  // Nothing estimated within the first second.
  EXPECT_EQ(line.At(0.5, 10000000, 0), "packing 0/8 files, 10/400 MB, 2%");
  EXPECT_EQ(line.At(2.0, 40000000, 1), "packing 1/8 files, 40/400 MB, 10%, 20.0 MB/s, 18 s left");
}

TEST(ProgressLine, DurationsReadAsAPersonSaysThem) {
  EXPECT_EQ(ProgressLine::Duration(0.2), "0 s");
  EXPECT_EQ(ProgressLine::Duration(59.4), "59 s");
  EXPECT_EQ(ProgressLine::Duration(65), "1 min 05 s");
  EXPECT_EQ(ProgressLine::Duration(3599), "59 min 59 s");
  EXPECT_EQ(ProgressLine::Duration(7380), "2 h 03 min");
}

TEST(ProgressLine, FiguresMoveByAThirdAtMost) {
  // 100 GB: bytes arrive in bursts of 16 MB pieces, then the machine is
  // taken by something else for ten seconds, then runs three times as fast.
  const uint64_t total = 100000000000ull;
  ProgressLine line(total, 1);
  uint64_t bytes = 0;
  double lastRate = 0, lastLeft = 0, lastAt = 0;
  int updates = 0;
  for (int tick = 1; tick <= 400; ++tick) {
    const double t = tick * 0.25;
    if (t < 30 || t > 40) {
      const uint64_t perTick = t < 30 ? 12000000 : 36000000;
      // Two threads finish a 16 MB piece each now and then.
      static uint64_t pending = 0;
      pending += perTick;
      while (pending >= 32000000) {
        bytes += 32000000;
        pending -= 32000000;
      }
    }
    line.At(t, bytes, 0);
    const double rate = line.BytesPerSecond(), left = line.SecondsLeft();
    if (rate <= 0) continue;
    if (lastRate > 0) {
      ++updates;
      EXPECT_LE(std::fabs(rate - lastRate), lastRate / 3 + 1e-6) << "at " << t;
      const double countDown = lastLeft - (t - lastAt);
      EXPECT_LE(std::fabs(left - countDown), countDown / 3 + 1e-6) << "at " << t;
    }
    lastRate = rate;
    lastLeft = left;
    lastAt = t;
  }
  EXPECT_GT(updates, 300);
  // It still follows: after the stall the speed is the new one.
  EXPECT_NEAR(line.BytesPerSecond(), 144e6, 144e6 * 0.15);
}

}  // namespace
