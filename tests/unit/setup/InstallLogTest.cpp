/*
 * Checks the install logs: recording entries into the logs they name, writing them to disk,
 * undoing entries as the uninstaller does, and rolling back a failed run through its journal. It
 * also checks the text form of instance GUIDs that game-registration entries carry. AddLog
 * registers a log item with a file name, title and parent logs and returns it for filling. Fill
 * adds entries directly, as a run would. The undo tests walk a log's entries newest first, so
 * files go before the directories that held them.
 */
#include <gtest/gtest.h>

#include "Os/FileOps.h"
#include "Undo/GuidText.h"
#include "support/setup/SetupFixture.h"

namespace {
// A log's entries as a run would have recorded them.
void Fill(CSetupLogFileItem& log, const StringList& entries) {
  // AddEntryOnce skips an entry that is already present, so repeats in the list are dropped.
  for (const std::string& entry : entries) log.AddEntryOnce(entry);
}
}  // namespace

class InstallLogTest : public SetupFixture {
 protected:
  // The reference points into the item that logItems now owns, so it stays valid while the setup
  // keeps it.
  CSetupLogFileItem& AddLog(const std::string& name, const std::string& title, StringList parents) {
    auto log = std::make_unique<CSetupLogFileItem>();
    log->fileName = name;
    log->title = title;
    log->parentLogs = std::move(parents);
    setup->logItems.push_back(std::move(log));
    return *setup->logItems.back();
  }
};

// The same entry recorded under several names is stored once per log, in the form type letter,
// colon, path. An unknown name records nothing.
TEST_F(InstallLogTest, EntriesAreRecordedOncePerLogAndOnlyInNamedLogs) {
  auto& outer = AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  auto& inner = AddLog("Addon.log", "Addon", {"UnInstall.log", "Addon.log"});
  for (const char* log : {"UnInstall.log", "Addon.log", "UnInstall.log", "unknown.log"})
    setup->Record().AddLogEntry(log, 'F', "C:\\Games\\Vantor\\a.pak");
  setup->Record().AddLogEntry("uninstall.log", 'F', "C:\\other");  // names compare exactly
  EXPECT_EQ(outer.Entries(), StringList({"F:C:\\Games\\Vantor\\a.pak"}));
  EXPECT_EQ(inner.Entries(), StringList({"F:C:\\Games\\Vantor\\a.pak"}));
}

// A log of thousands of files is kept once per entry, and reads back in the
// order its entries came, each whole (they are kept front-coded).
TEST(LogEntries, EachEntryOnceAndInOrder) {
  // The second round of 3000 adds nothing, so the count stays 3000.
  CSetupLogFileItem log;
  StringList expected;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 3000; ++i)
      if (log.AddEntryOnce("F:Data\\file" + std::to_string(i)))
        expected.push_back("F:Data\\file" + std::to_string(i));
  EXPECT_EQ(log.EntryCount(), 3000u);
  EXPECT_FALSE(log.AddEntryOnce("F:Data\\file2999"));
  EXPECT_TRUE(log.AddEntryOnce("f:Data\\file2999")) << "entries are compared case-sensitively";
  expected.push_back("f:Data\\file2999");
  // A shorter entry that begins others, and one that shares nothing.
  EXPECT_TRUE(log.AddEntryOnce("F:Data\\fil"));
  EXPECT_FALSE(log.AddEntryOnce("F:Data\\fil"));
  EXPECT_TRUE(log.AddEntryOnce("K:Software\\Larkspire"));
  expected.push_back("F:Data\\fil");
  expected.push_back("K:Software\\Larkspire");
  EXPECT_EQ(log.Entries(), expected);
}

// The title comes first, then the entries in order, each ending in CRLF; the empty entry does not
// appear. Each log then gets an F: entry for its own path in every log its parentLogs name. So
// UnInstall.log lists itself and Addon.log, and Addon.log lists only itself.
TEST_F(InstallLogTest, LogFilesAreWrittenWithCrLfAndListThemselves) {
  setup->installDir = temp.Path();
  auto& outer = AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  AddLog("Addon.log", "Addon", {"UnInstall.log", "Addon.log"});
  Fill(outer, StringList{"D:C:\\Games", "", "F:C:\\Games\\a.pak"});
  setup->Record().WriteLogs();
  const std::string self = temp.Path() + "\\UnInstall.log";
  const std::string addon = temp.Path() + "\\Addon.log";
  EXPECT_EQ(temp.Read("UnInstall.log"),
            "Vantor\r\nD:C:\\Games\r\nF:C:\\Games\\a.pak\r\nF:" + self + "\r\nF:" + addon + "\r\n");
  EXPECT_EQ(temp.Read("Addon.log"), "Addon\r\nF:" + addon + "\r\n");
}

// Without its log a part could not be uninstalled: the step fails with a
// message (and the run is rolled back), whichever log it is.
TEST_F(InstallLogTest, ALogThatCannotBeCreatedFailsTheStep) {
  // The \n in the table text becomes a line break in the shown message, and %1 becomes the full
  // path.
  texts.texts["SETUP_STR_ERR_CREATE_FILE"] = "Cannot create file.\\n%1";
  setup->installDir = temp.Path();
  // A file named blocked stands where First.log's folder would go, so creating it fails. Only that
  // one message is shown, and Second.log adds none.
  temp.Write("blocked", "a file where the log's folder would be");
  AddLog("blocked\\First.log", "First", {});
  AddLog("Second.log", "Second", {});
  EXPECT_FALSE(setup->Record().WriteLogs());
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Cannot create file.\n" + temp.Path() +
                                                   "\\blocked\\First.log"});
  // Run as a step, the same failure moves to STEP_RESULT with RESULT_ERROR.
  EXPECT_EQ(setup->RunStep(STEP_WRITE_LOGS), STEP_RESULT);
  EXPECT_EQ(setup->result, RESULT_ERROR);
}

// Walking newest first, the entries X and F without a path come first and must not stop the walk.
// Then a.pak is deleted, and each D entry removes its directory only if it is empty. Data and
// Vantor go, while Games, which holds keep.txt, stays.
TEST_F(InstallLogTest, UndoingEntriesNewestFirstDeletesTheFileBeforeItsEmptyDirectories) {
  const std::string games = temp.Path() + "\\Games";
  const std::string vantor = games + "\\Vantor";
  const std::string data = vantor + "\\Data";
  const std::string file = data + "\\a.pak";
  temp.Write("Games/Vantor/Data/a.pak", "x");
  temp.Write("Games/keep.txt", "not ours");
  auto& log = AddLog("UnInstall.log", "Vantor", {});
  Fill(log, StringList{"D:" + games, "D:" + vantor, "D:" + data, "F:" + file, "X", "F"});
  // As the product's uninstaller reads a log.
  const StringList entries = log.Entries();
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    setup->Record().UndoEntry(*entry);
  EXPECT_FALSE(FileOps::PathExists(file));
  EXPECT_FALSE(FileOps::PathExists(data));
  EXPECT_FALSE(FileOps::PathExists(vantor));
  EXPECT_TRUE(FileOps::DirectoryExists(games)) << "a directory that is not empty stays";
}

// The journal is begun for the Vantor folder. CreatedFolder and Created record what the run made,
// and MoveAside sets game.cfg aside before it is overwritten, giving a non-empty result when it
// works. Rollback undoes only what the journal holds, so save.dat stays even though the log names
// it.
TEST_F(InstallLogTest, RollbackRemovesOnlyWhatThisRunCreatedAndPutsBackWhatItReplaced) {
  const std::string games = temp.Path() + "\\Games";
  const std::string vantor = games + "\\Vantor";
  const std::string fresh = vantor + "\\New";
  temp.Write("Games/Vantor/save.dat", "the player's save");
  temp.Write("Games/Vantor/game.cfg", "the player's settings");
  setup->Record().Journal().Begin(std::string(), "Vantor", vantor);
  // What the copy does: a folder and a file of its own, and a file that
  // replaces one of the player's.
  setup->Record().Journal().CreatedFolder(fresh);
  temp.Write("Games/Vantor/New/a.pak", "");
  setup->Record().Journal().Created(fresh + "\\a.pak");
  temp.Write("Games/Vantor/New/a.pak", "installed");
  ASSERT_FALSE(setup->Record().Journal().MoveAside(vantor + "\\game.cfg").empty());
  setup->Record().Journal().Created(vantor + "\\game.cfg");
  temp.Write("Games/Vantor/game.cfg", "installed settings");
  // The log names everything, the player's save too (a file the copy never
  // opened: a failed run must not take it).
  auto& log = AddLog("UnInstall.log", "Vantor", {});
  Fill(log, StringList{"D:" + games, "D:" + vantor, "D:" + fresh, "F:" + fresh + "\\a.pak",
                       "F:" + vantor + "\\game.cfg", "F:" + vantor + "\\save.dat"});
  setup->Record().Rollback();
  EXPECT_FALSE(FileOps::PathExists(fresh)) << "the run's own folder goes with its file";
  EXPECT_EQ(temp.Read("Games/Vantor/save.dat"), "the player's save");
  EXPECT_EQ(temp.Read("Games/Vantor/game.cfg"), "the player's settings");
  EXPECT_TRUE(FileOps::DirectoryExists(vantor)) << "a folder that was there before stays";
  EXPECT_EQ(log.EntryCount(), 6u) << "entries stay in the item";
}

// FormatGuid writes each field in hex at full width, with leading zeros as blanks and at least one
// digit kept. For example, data2 0x12 becomes "  12" and data4 byte 0x00 becomes " 0". ParseGuid
// reads both this form and the zero-filled one to the same value. It rejects empty text, empty
// braces, a missing closing brace, a non-hex digit and an all-blank field.
TEST(GuidText, BlankFilledFieldsBothWays) {
  InstanceGuid guid;
  guid.data1 = 0xABCD;
  guid.data2 = 0x12;
  guid.data3 = 0xBEEF;
  const uint8_t tail[8] = {0x1, 0x23, 0x0, 0xFF, 0xA, 0xB, 0xC, 0xD};
  std::copy(tail, tail + 8, guid.data4);
  const std::string text = FormatGuid(guid);
  EXPECT_EQ(text, "{    ABCD-  12-BEEF- 123- 0FF A B C D}");
  InstanceGuid back;
  ASSERT_TRUE(ParseGuid(text, back));
  EXPECT_EQ(FormatGuid(back), text);
  ASSERT_TRUE(ParseGuid("{0000ABCD-0012-BEEF-0123-00FF0A0B0C0D}", back));
  EXPECT_EQ(FormatGuid(back), text);
  for (const char* bad :
       {"", "{}", "{    ABCD-  12-BEEF- 123- 0FF A B C D", "{    ABCX-  12-BEEF- 123- 0FF A B C D}",
        "{        -  12-BEEF- 123- 0FF A B C D}"})
    EXPECT_FALSE(ParseGuid(bad, back)) << bad;
}

// K entries remove a LocalMachine key only when it has no subkeys left, and c entries remove a
// ClassesRoot key. A G entry hands its parsed GUID and DLL path to the game registration removal.
// An entry whose GUID does not parse is passed over, so only one removal arrives.
TEST_F(InstallLogTest, UndoOfRegistryKeysAndGameExplorer) {
  fakes.registry.AddKey(RegistryRoot::LocalMachine, "Software\\Larkspire\\Vantor");
  fakes.registry.AddKey(RegistryRoot::LocalMachine, "Software\\Larkspire\\Vantor\\Other");
  fakes.registry.AddKey(RegistryRoot::LocalMachine, "Software\\Larkspire\\Solo");
  fakes.registry.AddKey(RegistryRoot::ClassesRoot, ".vsg");
  auto& log = AddLog("UnInstall.log", "Vantor", {});
  Fill(log,
       StringList{
           "K:Software\\Larkspire\\Vantor", "K:Software\\Larkspire\\Solo", "c:.vsg",
           "G:{    ABCD-  12-BEEF- 123- 0FF A B C D}:C:\\Games\\Vantor\\GameuxInstallHelper.dll",
           "G:not a guid:C:\\x.dll"});
  // Newest first, as the uninstaller reads a log (a roll-back touches only
  // the keys its own run created: SystemIntegrationTest).
  const StringList entries = log.Entries();
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    setup->Record().UndoEntry(*entry);
  EXPECT_TRUE(fakes.registry.HasKey(RegistryRoot::LocalMachine, "Software\\Larkspire\\Vantor"))
      << "a key with a subkey left by another product stays";
  EXPECT_FALSE(fakes.registry.HasKey(RegistryRoot::LocalMachine, "Software\\Larkspire\\Solo"));
  EXPECT_FALSE(fakes.registry.HasKey(RegistryRoot::ClassesRoot, ".vsg"));
  ASSERT_EQ(fakes.gameExplorer.removals.size(), 1u);
  EXPECT_EQ(fakes.gameExplorer.removals[0].dllPath, "C:\\Games\\Vantor\\GameuxInstallHelper.dll");
  EXPECT_EQ(fakes.gameExplorer.removals[0].guid.data1, 0xABCDu);
  EXPECT_EQ(fakes.gameExplorer.removals[0].guid.data4[3], 0xFF);
}
