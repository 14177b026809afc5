// The journal of a run's changes: what a killed run left is undone at the
// next start from the journal file alone, and a journal that names anything
// outside its destination, or backups not named as the installer names them,
// touches nothing there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Os/FileOps.h"
#include "Setup/RollbackJournal.h"
#include "support/TempDir.h"

namespace {

class RollbackJournalTest : public ::testing::Test {
 protected:
  std::string Game(const std::string& relative) const { return temp.File("Games/Vantor/" + relative); }
  std::string JournalText(const std::vector<std::string>& lines) const {
    std::string text = "setup-journal 1\ndestination\t" + temp.File("Games/Vantor") + "\n";
    for (const auto& line : lines) text += line + "\n";
    return text;
  }
  TempDir temp;
};

TEST_F(RollbackJournalTest, AKilledRunIsUndoneFromItsFileAlone) {
  temp.Write("Games/Vantor/save.dat", "the player's save");
  temp.Write("Games/Vantor/game.cfg", "the player's settings");
  const std::string path = temp.File("Vantor - Installer.journal");
  {
    RollbackJournal journal;
    ASSERT_TRUE(journal.Begin(path, temp.File("Games/Vantor")));
    journal.CreatedFolder(Game("Data"));
    temp.Write("Games/Vantor/Data/a.pak", "half writ");
    journal.Created(Game("Data/a.pak"));
    ASSERT_FALSE(journal.MoveAside(Game("game.cfg")).empty());
    journal.Created(Game("game.cfg.setup-new"));
    temp.Write("Games/Vantor/game.cfg.setup-new", "half");
    // The process dies here: the journal object is gone without a word, its
    // records are on the disk.
  }
  std::vector<std::string> problems;
  ASSERT_TRUE(RollbackJournal::Recover(path, problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(temp.Read("Games/Vantor/game.cfg"), "the player's settings");
  EXPECT_EQ(temp.Read("Games/Vantor/save.dat"), "the player's save");
  EXPECT_FALSE(FileOps::PathExists(Game("Data")));
  EXPECT_FALSE(FileOps::PathExists(Game("game.cfg.setup-new")));
  EXPECT_FALSE(FileOps::PathExists(Game("game.cfg.setup-backup")));
  EXPECT_FALSE(FileOps::PathExists(path)) << "the journal goes once it is undone";
  EXPECT_FALSE(RollbackJournal::Recover(path, problems)) << "nothing to undo the second time";
}

// The file must hold each record as soon as the call returns, while the
// journal is still open (a killed process never gets to close it), whether
// the thread that syncs the moves to the disk runs or not.
TEST_F(RollbackJournalTest, EachRecordIsInTheFileBeforeTheCallReturns) {
  const std::string path = temp.File("Vantor - Installer.journal");
  temp.Write("Games/Vantor/game.cfg", "the player's settings");
  RollbackJournal journal;
  ASSERT_TRUE(journal.Begin(path, temp.File("Games/Vantor")));
  std::vector<std::string> lines;
  const std::string backup = journal.MoveAside(Game("game.cfg"));  // synced in the background
  ASSERT_FALSE(backup.empty());
  lines.push_back("moved\t" + Game("game.cfg") + "\t" + backup);
  for (int i = 0; i < 200; ++i) {
    const std::string file = Game("Data/f" + std::to_string(i) + ".pak");
    journal.Created(file);
    lines.push_back("created\t" + file);
    if (i % 50 == 0) {
      ASSERT_EQ(temp.Read("Vantor - Installer.journal"), JournalText(lines)) << i;
    }
  }
  journal.CreatedFolder(Game("Data"));
  lines.push_back("folder\t" + Game("Data"));
  EXPECT_EQ(temp.Read("Vantor - Installer.journal"), JournalText(lines));
  journal.Commit();
  EXPECT_FALSE(FileOps::PathExists(path));
}

TEST_F(RollbackJournalTest, HostileOrDamagedRecordsTouchNothing) {
  temp.Write("elsewhere/precious.txt", "keep");
  temp.Write("Games/Vantor/game.cfg", "current");
  temp.Write("Games/Vantor/other.txt", "taken for a backup?");
  temp.Write("Games/Vantor/Data/mine.txt", "cut record");
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a created file outside the destination", JournalText({"created\t" + temp.File("elsewhere/precious.txt")})},
      {"a folder outside", JournalText({"folder\t" + temp.File("elsewhere")})},
      {"the destination itself", JournalText({"created\t" + temp.File("Games/Vantor")})},
      {"a look-alike prefix", JournalText({"created\t" + temp.File("Games/Vantor2/x")})},
      {"a backup not named as the installer names it",
       JournalText({"moved\t" + Game("game.cfg") + "\t" + Game("other.txt")})},
      {"a backup in another folder",
       JournalText({"moved\t" + Game("game.cfg") + "\t" + temp.File("elsewhere/precious.txt")})},
      {"a root as destination", "setup-journal 1\ndestination\t/\ncreated\t" + temp.File("elsewhere/precious.txt") + "\n"},
      {"a last record cut by the crash", JournalText({}) + "created\t" + Game("Data/mine.txt")},
      {"no header", "destination\t" + temp.File("Games/Vantor") + "\ncreated\t" + Game("game.cfg") + "\n"},
  };
  for (const auto& c : cases) {
    const std::string path = temp.Write("hostile.journal", c.text);
    std::vector<std::string> problems;
    EXPECT_TRUE(RollbackJournal::Recover(path, problems)) << c.name;
    EXPECT_EQ(temp.Read("elsewhere/precious.txt"), "keep") << c.name;
    EXPECT_EQ(temp.Read("Games/Vantor/game.cfg"), "current") << c.name;
    EXPECT_EQ(temp.Read("Games/Vantor/other.txt"), "taken for a backup?") << c.name;
    EXPECT_EQ(temp.Read("Games/Vantor/Data/mine.txt"), "cut record") << c.name;
    EXPECT_FALSE(FileOps::PathExists(path)) << c.name;
  }
}

TEST_F(RollbackJournalTest, CommitDeletesTheBackupsAndKeepsTheNewFiles) {
  temp.Write("Games/Vantor/game.cfg", "old");
  RollbackJournal journal;
  ASSERT_TRUE(journal.Begin(std::string(), temp.File("Games/Vantor")));
  const std::string backup = journal.MoveAside(Game("game.cfg"));
  ASSERT_EQ(backup, Game("game.cfg.setup-backup"));
  journal.Created(Game("game.cfg"));
  temp.Write("Games/Vantor/game.cfg", "new");
  journal.Commit();
  EXPECT_EQ(temp.Read("Games/Vantor/game.cfg"), "new");
  EXPECT_FALSE(FileOps::PathExists(backup));
}

TEST_F(RollbackJournalTest, FreeNamesNeverTakeAnExistingFile) {
  temp.Write("a.pak.setup-new", "someone's");
  temp.Write("a.pak.setup-new2", "someone else's");
  EXPECT_EQ(RollbackJournal::FreeNameBeside(temp.File("a.pak"), ".setup-new"), temp.File("a.pak.setup-new3"));
  EXPECT_EQ(RollbackJournal::FreeNameBeside(temp.File("b.pak"), ".setup-new"), temp.File("b.pak.setup-new"));
}

}  // namespace
