// The journal of a run's changes: what a killed run left is undone at the
// next start from the journal file alone (files, folders, shortcuts,
// registry values and keys, the Game Explorer registration); a run killed
// while it commits is finished, never undone; and a journal that names
// anything outside its destination, another product's journal, or a folder
// swapped for a link since the run, touches nothing there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "Os/FileOps.h"
#include "Setup/CrashPoints.h"
#include "Setup/RollbackJournal.h"
#include "Undo/GuidText.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

namespace {

using Recovery = RollbackJournal::Recovery;

// A kill at a named point: the journal's work stops there, as a process
// that dies would stop, and what is on the disk stays as it is.
struct Killed {};
const char* gKillAt = nullptr;
int gKillCount = 0;
void KillHook(const char* point) {
  if (gKillAt && std::string(point) == gKillAt && --gKillCount == 0) throw Killed();
}

class RollbackJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.registry = &registry;
    services.gameExplorer = &gameExplorer;
    services.shortcutFolders = {temp.File("Menu")};
    services.linkExtension = ".lnk";
  }
  void TearDown() override {
    SetCrashPointHook(nullptr);
    gKillAt = nullptr;
  }
  std::string Game(const std::string& relative) const {
    return temp.File("Games/Vantor/" + relative);
  }
  std::string JournalText(const std::vector<std::string>& lines,
                          const std::string& product = "Vantor") const {
    std::string text = "setup-journal 2\nproduct\t" + product + "\ndestination\t" +
                       Escaped(temp.File("Games/Vantor")) + "\n";
    for (const auto& line : lines) text += line + "\n";
    return text;
  }
  static std::string Escaped(const std::string& path) {
    std::string out;
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  }
  std::string JournalPath() const { return temp.File("Vantor.journal"); }
  Recovery Recover(std::vector<std::string>& problems, const std::string& product = "Vantor") {
    return RollbackJournal::Recover(JournalPath(), product, services, problems);
  }

  TempDir temp;
  FakeRegistry registry;
  FakeGameExplorer gameExplorer;
  JournalServices services;
};

TEST_F(RollbackJournalTest, AKilledRunIsUndoneFromItsFileAlone) {
  temp.Write("Games/Vantor/save.dat", "the player's save");
  temp.Write("Games/Vantor/game.cfg", "the player's settings");
  temp.Write("Menu/Vantor/Play.lnk", "the earlier installation's link");
  registry.SetValue(RegistryRoot::LocalMachine, "Software\\Vantor", "MAIN", "C:\\Games\\Good");
  InstanceGuid guid;
  guid.data1 = 0x1234;
  {
    RollbackJournal journal;
    ASSERT_TRUE(journal.Begin(JournalPath(), "Vantor", temp.File("Games/Vantor")));
    journal.CreatedFolder(Game("Data"));
    temp.Write("Games/Vantor/Data/a.pak", "half writ");
    journal.Created(Game("Data/a.pak"));
    ASSERT_FALSE(journal.MoveAside(Game("game.cfg")).empty());
    journal.Created(Game("game.cfg.setup-new"));
    temp.Write("Games/Vantor/game.cfg.setup-new", "half");
    // Shortcuts: a new group's link, and an earlier one replaced.
    journal.CreatedFolder(temp.File("Menu/Vantor Tools"));
    journal.Created(temp.File("Menu/Vantor Tools/Editor.lnk"));
    temp.Write("Menu/Vantor Tools/Editor.lnk", "new link");
    ASSERT_FALSE(journal.MoveAside(temp.File("Menu/Vantor/Play.lnk")).empty());
    journal.Created(temp.File("Menu/Vantor/Play.lnk"));
    temp.Write("Menu/Vantor/Play.lnk", "this run's link");
    // The registry: an earlier installation's value overwritten, a new key.
    IRegistry::StoredValue old;
    ASSERT_TRUE(
        registry.ReadStoredValue(RegistryRoot::LocalMachine, "Software\\Vantor", "MAIN", old));
    journal.SettingValue(RegistryRoot::LocalMachine, "Software\\Vantor", "MAIN", &old);
    registry.SetStringValue(RegistryRoot::LocalMachine, "Software\\Vantor", "MAIN",
                            "C:\\Games\\New");
    journal.CreatedKey(RegistryRoot::ClassesRoot, ".vsav");
    journal.SettingValue(RegistryRoot::ClassesRoot, ".vsav", "", nullptr);
    registry.SetStringValue(RegistryRoot::ClassesRoot, ".vsav", "", "Vantor.Save");
    journal.Registered(guid, Game("GameuxInstallHelper.dll"));
    // The process dies here: the journal object is gone without a word, its
    // records are on the disk.
  }
  std::vector<std::string> problems;
  ASSERT_EQ(Recover(problems), Recovery::Undone);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(temp.Read("Games/Vantor/game.cfg"), "the player's settings");
  EXPECT_EQ(temp.Read("Games/Vantor/save.dat"), "the player's save");
  EXPECT_FALSE(FileOps::PathExists(Game("Data")));
  EXPECT_FALSE(FileOps::PathExists(Game("game.cfg.setup-new")));
  EXPECT_FALSE(FileOps::PathExists(Game("game.cfg.setup-backup")));
  EXPECT_EQ(temp.Read("Menu/Vantor/Play.lnk"), "the earlier installation's link");
  EXPECT_FALSE(FileOps::PathExists(temp.File("Menu/Vantor Tools")));
  std::string main;
  ASSERT_TRUE(registry.ReadValue(RegistryRoot::LocalMachine, "Software\\Vantor", "MAIN", main));
  EXPECT_EQ(main, "C:\\Games\\Good") << "the good installation is found again";
  EXPECT_FALSE(registry.HasKey(RegistryRoot::ClassesRoot, ".vsav"));
  ASSERT_EQ(gameExplorer.removals.size(), 1u);
  EXPECT_EQ(gameExplorer.removals[0].dllPath, Game("GameuxInstallHelper.dll"));
  EXPECT_EQ(gameExplorer.removals[0].guid.data1, 0x1234u);
  EXPECT_FALSE(FileOps::PathExists(JournalPath())) << "the journal goes once it is undone";
  EXPECT_EQ(Recover(problems), Recovery::None) << "nothing to undo the second time";
}

// The run's own roll-back, with its journal file or in memory alone, goes
// through every record newest first, however many the run made: a game's
// thousands of files (their paths fill many blocks of the record log), and
// a file of the run moved aside by a later file of the same name, which
// must go rather than come back.
TEST_F(RollbackJournalTest, TheRunsOwnRollBackUndoesEveryRecordNewestFirst) {
  for (const bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "with its file" : "in memory alone");
    temp.Write("Games/Vantor/game.cfg", "the player's settings");
    RollbackJournal journal;
    ASSERT_TRUE(journal.Begin(withFile ? JournalPath() : std::string(), "Vantor",
                              temp.File("Games/Vantor")));
    journal.CreatedFolder(Game("Data"));
    const std::string longName(120, 'n');
    std::vector<std::string> made;
    for (int i = 0; i < 3000; ++i) {
      made.push_back(Game("Data/" + longName + std::to_string(i) + ".pak"));
      journal.Created({made.back() + ".setup-new", made.back()});
      temp.Write(made.back().substr(temp.Path().size() + 1), "new");
    }
    journal.Created(Game("Data/x.pak"));
    temp.Write("Games/Vantor/Data/x.pak", "the run's first x");
    ASSERT_FALSE(journal.MoveAside(Game("Data/x.pak")).empty());
    journal.Created(Game("Data/x.pak"));
    temp.Write("Games/Vantor/Data/x.pak", "the run's second x");
    ASSERT_FALSE(journal.MoveAside(Game("game.cfg")).empty());
    journal.Created(Game("game.cfg"));
    temp.Write("Games/Vantor/game.cfg", "new settings");

    const std::vector<std::string> problems = journal.RollBack(services);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_FALSE(FileOps::PathExists(Game("Data"))) << "every file the run made went";
    EXPECT_EQ(temp.Read("Games/Vantor/game.cfg"), "the player's settings");
    EXPECT_FALSE(FileOps::PathExists(Game("game.cfg.setup-backup")));
    EXPECT_FALSE(FileOps::PathExists(JournalPath()));
  }
}

// A kill at each moment of the commit: before the run is recorded as
// complete it is undone (the player's old files come back); from then on it
// is finished (the new files stay, the backups go). Never a mix.
TEST_F(RollbackJournalTest, AKillDuringTheCommitNeverLosesAnInstallation) {
  const struct {
    const char* point;
    int count;
    Recovery expected;
  } kills[] = {
      {"complete", 1, Recovery::Finished},
      {"backup", 1, Recovery::Finished},
      {"backup", 2, Recovery::Finished},
  };
  for (const auto& kill : kills) {
    const std::string label = std::string(kill.point) + ":" + std::to_string(kill.count);
    for (const char* name : {"a.pak", "b.pak", "c.pak"})
      temp.Write(std::string("Games/Vantor/") + name, "old");
    {
      RollbackJournal journal;
      ASSERT_TRUE(journal.Begin(JournalPath(), "Vantor", temp.File("Games/Vantor")));
      for (const char* name : {"a.pak", "b.pak", "c.pak"}) {
        ASSERT_FALSE(journal.MoveAside(Game(name)).empty());
        journal.Created(Game(name));
        temp.Write(std::string("Games/Vantor/") + name, "new");
      }
      gKillAt = kill.point;
      gKillCount = kill.count;
      SetCrashPointHook(&KillHook);
      EXPECT_THROW(journal.Commit(services), Killed) << label;
      SetCrashPointHook(nullptr);
    }
    std::vector<std::string> problems;
    EXPECT_EQ(Recover(problems), kill.expected) << label;
    EXPECT_TRUE(problems.empty()) << label;
    for (const char* name : {"a.pak", "b.pak", "c.pak"}) {
      EXPECT_EQ(temp.Read(std::string("Games/Vantor/") + name), "new") << label << " " << name;
      EXPECT_FALSE(FileOps::PathExists(Game(std::string(name) + ".setup-backup")))
          << label << " " << name;
    }
    EXPECT_FALSE(FileOps::PathExists(JournalPath())) << label;
  }
  // Killed just before the commit: everything old comes back.
  {
    RollbackJournal journal;
    ASSERT_TRUE(journal.Begin(JournalPath(), "Vantor", temp.File("Games/Vantor")));
    ASSERT_FALSE(journal.MoveAside(Game("a.pak")).empty());
    journal.Created(Game("a.pak"));
    temp.Write("Games/Vantor/a.pak", "newer");
  }
  std::vector<std::string> problems;
  EXPECT_EQ(Recover(problems), Recovery::Undone);
  EXPECT_EQ(temp.Read("Games/Vantor/a.pak"), "new");
}

// The file must hold each record as soon as the call returns, while the
// journal is still open (a killed process never gets to close it), whether
// the thread that syncs the moves to the disk runs or not.
TEST_F(RollbackJournalTest, EachRecordIsInTheFileBeforeTheCallReturns) {
  temp.Write("Games/Vantor/game.cfg", "the player's settings");
  RollbackJournal journal;
  ASSERT_TRUE(journal.Begin(JournalPath(), "Vantor", temp.File("Games/Vantor")));
  std::vector<std::string> lines;
  const std::string backup = journal.MoveAside(Game("game.cfg"));  // synced in the background
  ASSERT_FALSE(backup.empty());
  lines.push_back("moved\t" + Escaped(Game("game.cfg")) + "\t" + Escaped(backup));
  for (int i = 0; i < 200; ++i) {
    const std::string file = Game("Data/f" + std::to_string(i) + ".pak");
    journal.Created(file);
    lines.push_back("created\t" + Escaped(file));
#ifndef _WIN32  // on Windows no one else may open the journal while it is written
    if (i % 50 == 0) {
      ASSERT_EQ(temp.Read("Vantor.journal"), JournalText(lines)) << i;
    }
#endif
  }
  journal.CreatedFolder(Game("Data"));
  lines.push_back("folder\t" + Escaped(Game("Data")));
#ifndef _WIN32
  EXPECT_EQ(temp.Read("Vantor.journal"), JournalText(lines));
#endif
  EXPECT_TRUE(journal.Commit(services));
  EXPECT_FALSE(FileOps::PathExists(JournalPath()));
}

TEST_F(RollbackJournalTest, HostileOrDamagedRecordsTouchNothing) {
  temp.Write("elsewhere/precious.txt", "keep");
  temp.Write("Games/Vantor/game.cfg", "current");
  temp.Write("Games/Vantor/other.txt", "taken for a backup?");
  temp.Write("Games/Vantor/Data/mine.txt", "cut record");
  temp.Write("Menu/Other/readme.txt", "another product's file among the shortcuts");
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a created file outside the destination",
       JournalText({"created\t" + Escaped(temp.File("elsewhere/precious.txt"))})},
      {"a folder outside", JournalText({"folder\t" + Escaped(temp.File("elsewhere"))})},
      {"the destination itself", JournalText({"created\t" + Escaped(temp.File("Games/Vantor"))})},
      {"a look-alike prefix", JournalText({"created\t" + Escaped(temp.File("Games/Vantor2/x"))})},
      {"a file in a shortcut folder that is no shortcut",
       JournalText({"created\t" + Escaped(temp.File("Menu/Other/readme.txt"))})},
      {"a backup not named as the installer names it",
       JournalText({"moved\t" + Escaped(Game("game.cfg")) + "\t" + Escaped(Game("other.txt"))})},
      {"a backup in another folder", JournalText({"moved\t" + Escaped(Game("game.cfg")) + "\t" +
                                                  Escaped(temp.File("elsewhere/precious.txt"))})},
      {"a root as destination", "setup-journal 2\nproduct\tVantor\ndestination\t/\ncreated\t" +
                                    Escaped(temp.File("elsewhere/precious.txt")) + "\n"},
      {"a record before the destination",
       "setup-journal 2\nproduct\tVantor\ncreated\t" + Escaped(Game("game.cfg")) + "\n"},
      {"a last record cut by the crash",
       JournalText({}) + "created\t" + Escaped(Game("Data/mine.txt"))},
  };
  for (const auto& c : cases) {
    temp.Write("Vantor.journal", c.text);
    std::vector<std::string> problems;
    EXPECT_EQ(Recover(problems), Recovery::Undone) << c.name;
    EXPECT_EQ(temp.Read("elsewhere/precious.txt"), "keep") << c.name;
    EXPECT_EQ(temp.Read("Games/Vantor/game.cfg"), "current") << c.name;
    EXPECT_EQ(temp.Read("Games/Vantor/other.txt"), "taken for a backup?") << c.name;
    EXPECT_EQ(temp.Read("Games/Vantor/Data/mine.txt"), "cut record") << c.name;
    EXPECT_EQ(temp.Read("Menu/Other/readme.txt"), "another product's file among the shortcuts")
        << c.name;
    EXPECT_FALSE(FileOps::PathExists(JournalPath())) << c.name;
  }
}

// A journal is acted on only for the product that wrote it: one of another
// product, an older format, or none at all is left as it is.
TEST_F(RollbackJournalTest, AJournalOfAnotherProductIsLeftAlone) {
  temp.Write("Games/Vantor/game.cfg", "current");
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"another product", JournalText({"created\t" + Escaped(Game("game.cfg"))}, "Starfall")},
      {"no product", "setup-journal 2\ndestination\t" + Escaped(temp.File("Games/Vantor")) +
                         "\ncreated\t" + Escaped(Game("game.cfg")) + "\n"},
      {"no header", "product\tVantor\ndestination\t" + Escaped(temp.File("Games/Vantor")) +
                        "\ncreated\t" + Escaped(Game("game.cfg")) + "\n"},
      {"the older format", "setup-journal 1\ndestination\t" + temp.File("Games/Vantor") +
                               "\ncreated\t" + Game("game.cfg") + "\n"},
  };
  for (const auto& c : cases) {
    temp.Write("Vantor.journal", c.text);
    std::vector<std::string> problems;
    EXPECT_EQ(Recover(problems), Recovery::Refused) << c.name;
    EXPECT_EQ(temp.Read("Games/Vantor/game.cfg"), "current") << c.name;
    EXPECT_EQ(temp.Read("Vantor.journal"), c.text) << c.name;
  }
}

#ifndef _WIN32
// A folder of the destination swapped for a link after the kill (by a
// program of the player's): nothing is removed through it.
TEST_F(RollbackJournalTest, NothingIsUndoneThroughAFolderThatBecameALink) {
  temp.Write("system/library.dll", "the system's");
  temp.Write("system/keep/file.txt", "the system's");
  temp.Write("Games/Vantor/game.exe", "installed before");
  {
    RollbackJournal journal;
    ASSERT_TRUE(journal.Begin(JournalPath(), "Vantor", temp.File("Games/Vantor")));
    journal.CreatedFolder(Game("Data"));
    journal.CreatedFolder(Game("Data/keep"));
    journal.Created(Game("Data/library.dll"));
    journal.Created(Game("Data/keep/file.txt"));
  }
  ASSERT_EQ(::symlink(temp.File("system").c_str(), Game("Data").c_str()), 0);
  std::vector<std::string> problems;
  EXPECT_EQ(Recover(problems), Recovery::Undone);
  EXPECT_EQ(temp.Read("system/library.dll"), "the system's");
  EXPECT_EQ(temp.Read("system/keep/file.txt"), "the system's");
  EXPECT_FALSE(problems.empty()) << "what was not undone is told";
}
#endif

// A destination written with a final separator, and names joined to it with
// one more (as the logs are), are the same folders to the check for links.
TEST_F(RollbackJournalTest, DoubledSeparatorsAreNoReasonToLeaveAFile) {
  const std::string sep = Game("x").substr(Game("x").size() - 2, 1);
  const std::string destination = temp.File("Games/Vantor") + sep;
  temp.Write("Games/Vantor/UnInstall.log", "the earlier log");
  {
    RollbackJournal journal;
    ASSERT_TRUE(journal.Begin(JournalPath(), "Vantor", destination));
    ASSERT_FALSE(journal.MoveAside(destination + sep + "UnInstall.log").empty());
    journal.Created(destination + sep + "UnInstall.log");
    temp.Write("Games/Vantor/UnInstall.log", "");
  }
  std::vector<std::string> problems;
  EXPECT_EQ(Recover(problems), Recovery::Undone);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(temp.Read("Games/Vantor/UnInstall.log"), "the earlier log");
  EXPECT_FALSE(FileOps::PathExists(Game("UnInstall.log.setup-backup")));
}

// A run into a new folder made that folder: it goes with the run.
TEST_F(RollbackJournalTest, TheDestinationTheRunMadeGoesWithIt) {
  {
    RollbackJournal journal;
    ASSERT_TRUE(journal.Begin(JournalPath(), "Vantor", temp.File("Games/New")));
    journal.CreatedFolder(temp.File("Games/New"));
    journal.Created(temp.File("Games/New/a.pak"));
    temp.Write("Games/New/a.pak", "half");
  }
  std::vector<std::string> problems;
  EXPECT_EQ(Recover(problems), Recovery::Undone);
  EXPECT_FALSE(FileOps::PathExists(temp.File("Games/New")));
  EXPECT_TRUE(FileOps::DirectoryExists(temp.File("Games"))) << "what was there before stays";
}

TEST_F(RollbackJournalTest, AJournalThatCannotBeWrittenSaysSo) {
  RollbackJournal journal;
  EXPECT_FALSE(journal.Begin(temp.File("missing folder/Vantor.journal"), "Vantor",
                             temp.File("Games/Vantor")));
  EXPECT_FALSE(journal.Healthy());
}

TEST_F(RollbackJournalTest, CommitDeletesTheBackupsAndKeepsTheNewFiles) {
  temp.Write("Games/Vantor/game.cfg", "old");
  RollbackJournal journal;
  ASSERT_TRUE(journal.Begin(std::string(), "Vantor", temp.File("Games/Vantor")));
  const std::string backup = journal.MoveAside(Game("game.cfg"));
  ASSERT_EQ(backup, Game("game.cfg.setup-backup"));
  journal.Created(Game("game.cfg"));
  temp.Write("Games/Vantor/game.cfg", "new");
  EXPECT_TRUE(journal.Commit(services));
  EXPECT_EQ(temp.Read("Games/Vantor/game.cfg"), "new");
  EXPECT_FALSE(FileOps::PathExists(backup));
}

TEST_F(RollbackJournalTest, FreeNamesNeverTakeAnExistingFile) {
  temp.Write("a.pak.setup-new", "someone's");
  temp.Write("a.pak.setup-new2", "someone else's");
  EXPECT_EQ(RollbackJournal::FreeNameBeside(temp.File("a.pak"), ".setup-new"),
            temp.File("a.pak.setup-new3"));
  EXPECT_EQ(RollbackJournal::FreeNameBeside(temp.File("b.pak"), ".setup-new"),
            temp.File("b.pak.setup-new"));
}

}  // namespace
