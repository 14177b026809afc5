// What the copy step knows of the names files in hand write to: a file may
// start beside another only when neither writes to the other's name or a
// name made from it, and a file in a folder this run made needs no look at
// the disk unless an earlier file of the run took its name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Setup/CopyPreparation.h"
#include "Setup/RollbackJournal.h"
#include "support/TempDir.h"

namespace {

TEST(CopyPreparationTest, ANameIsFreeUnlessClaimedOrMadeFromAClaimedName) {
  RollbackJournal journal;
  CopyPreparation folders(journal);
  for (const char* claimed :
       {"C:\\Games\\Vantor\\Data\\units.pak", "C:\\Games\\Vantor\\Data\\units.pak.setup-new",
        "C:\\Games\\Vantor\\maps.pak.setup-new2", "C:\\Games\\Vantor\\old.setup-keep.setup-new"})
    folders.Claim(claimed);
  struct Case {
    const char* name;
    bool free;
  } cases[] = {
      {"C:\\Games\\Vantor\\Data\\units.pak", false},
      {"c:\\games\\VANTOR\\data\\Units.PAK", false},  // Windows names ignore case
      {"C:\\Games\\Vantor\\Data\\units.pak.setup-new", false},
      {"C:\\Games\\Vantor\\maps.pak", false},  // only its derived name was claimed
      {"C:\\Games\\Vantor\\old", false},       // each name a ".setup-" is cut from
      {"C:\\Games\\Vantor\\old.setup-keep", false},
      {"C:\\Games\\Vantor\\Data\\units.pa", true},
      {"C:\\Games\\Vantor\\Data\\units.pak2", true},
      {"C:\\Games\\Vantor\\Data", true},
      {"C:\\Games\\Vantor\\maps.pak.setup-new", true},
      {"D:\\Games\\Vantor\\Data\\units.pak", true},
  };
  for (const Case& c : cases) EXPECT_EQ(folders.NameIsFree(c.name), c.free) << c.name;
  folders.Forget();
  for (const Case& c : cases) EXPECT_TRUE(folders.NameIsFree(c.name)) << c.name;
}

TEST(CopyPreparationTest, OnlyAFileInAFolderTheRunMadeUnderAnUnclaimedNameIsFresh) {
  TempDir temp;
  temp.Write("Games/Old/keep.txt", "the player's");
  RollbackJournal journal;
  CopyPreparation folders(journal);
  std::vector<std::string> levels;
  ASSERT_TRUE(folders.MakeFolders(temp.File("Games/New/Data"), temp.Path(), false, levels));
  ASSERT_TRUE(folders.MakeFolders(temp.File("Games/Old"), temp.Path(), false, levels));
  const std::string fresh = temp.File("Games/New/Data/a.pak");
  EXPECT_TRUE(folders.IsFresh(fresh, fresh + ".setup-new"));
  EXPECT_FALSE(
      folders.IsFresh(temp.File("Games/Old/b.pak"), temp.File("Games/Old/b.pak.setup-new")));
  // A second file of the run under the same name, or whose temporary name
  // an earlier one took, must look before it writes.
  folders.Claim(fresh);
  EXPECT_FALSE(folders.IsFresh(fresh, fresh + ".setup-new"));
  const std::string other = temp.File("Games/New/Data/b.pak");
  folders.Claim(other + ".setup-new");
  EXPECT_FALSE(folders.IsFresh(other, other + ".setup-new"));
  EXPECT_TRUE(folders.IsFresh(temp.File("Games/New/Data/c.pak"),
                              temp.File("Games/New/Data/c.pak.setup-new")));
}

}  // namespace
