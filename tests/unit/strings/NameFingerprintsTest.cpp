// The fingerprint set never misses a name it was given, and on paths as a
// game's files have them it tells them apart.
#include <gtest/gtest.h>

#include <string>

#include "Containers/NameFingerprints.h"

namespace {

std::string PathOf(int i, const char* prefix) {
  return std::string(prefix) + "\\FOLDER_WITH_A_LONG_NAME_" + std::to_string(i / 200) +
         "\\A_FILE_WITH_A_RATHER_LONG_NAME_" + std::to_string(i % 200) + ".DAT";
}

TEST(NameFingerprintsTest, HoldsEveryNameAddedAndTellsOthersApart) {
  NameFingerprints set;
  EXPECT_FALSE(set.MayHold("C:\\GAMES"));
  const int kNames = 50000;
  for (int i = 0; i < kNames; ++i) set.Add(PathOf(i, "C:\\GAMES\\VANTOR"));
  const size_t count = set.Count();
  // 32 bits a name: two of 50,000 names may share one, rarely.
  EXPECT_GE(count, static_cast<size_t>(kNames) - 3);
  set.Add(PathOf(7, "C:\\GAMES\\VANTOR"));  // again: counted once
  EXPECT_EQ(set.Count(), count);
  int missed = 0, mistaken = 0;
  for (int i = 0; i < kNames; ++i) {
    missed += !set.MayHold(PathOf(i, "C:\\GAMES\\VANTOR"));
    mistaken += set.MayHold(PathOf(i, "C:\\GAMES\\VANTOS"));  // one byte apart
    mistaken += set.MayHold(PathOf(i + kNames, "C:\\GAMES\\VANTOR"));
  }
  EXPECT_EQ(missed, 0);
  // About 1 in 86,000 lookups of an absent name against 50,000 held ones.
  EXPECT_LE(mistaken, 8) << "of 100,000 absent names";
  EXPECT_FALSE(set.MayHold(""));
  set.Add("");
  EXPECT_TRUE(set.MayHold(""));
  set.Clear();
  EXPECT_EQ(set.Count(), 0u);
  EXPECT_FALSE(set.MayHold(PathOf(0, "C:\\GAMES\\VANTOR")));
}

}  // namespace
