#include <gtest/gtest.h>

#include "Platform/FileOps.h"
#include "support/setup/SetupFixture.h"

class InstallLogTest : public SetupFixture {
 protected:
  CSetupLogFileItem& AddLog(const std::string& name, const std::string& title,
                            StringList parents) {
    auto log = std::make_unique<CSetupLogFileItem>();
    log->fileName = name;
    log->title = title;
    log->parentLogs = std::move(parents);
    setup->logItems.push_back(std::move(log));
    return *setup->logItems.back();
  }
};

TEST_F(InstallLogTest, EntriesAreRecordedOncePerLogAndOnlyInNamedLogs) {
  auto& outer = AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  auto& inner = AddLog("Addon.log", "Addon", {"UnInstall.log", "Addon.log"});
  for (const char* log : {"UnInstall.log", "Addon.log", "UnInstall.log", "unknown.log"})
    setup->AddLogEntry(log, 'F', "C:\\Games\\Vantor\\a.pak");
  setup->AddLogEntry("uninstall.log", 'F', "C:\\other");  // names compare exactly
  EXPECT_EQ(outer.entries, StringList({"F:C:\\Games\\Vantor\\a.pak"}));
  EXPECT_EQ(inner.entries, StringList({"F:C:\\Games\\Vantor\\a.pak"}));
}

TEST_F(InstallLogTest, LogFilesAreWrittenWithCrLfAndListThemselves) {
  setup->installDir = temp.Path();
  auto& outer = AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  AddLog("Addon.log", "Addon", {"UnInstall.log", "Addon.log"});
  outer.entries = {"D:C:\\Games", "", "F:C:\\Games\\a.pak"};
  setup->WriteLogs();
  const std::string self = temp.Path() + "\\UnInstall.log";
  const std::string addon = temp.Path() + "\\Addon.log";
  EXPECT_EQ(temp.Read("UnInstall.log"),
            "Vantor\r\nD:C:\\Games\r\nF:C:\\Games\\a.pak\r\nF:" + self + "\r\nF:" + addon + "\r\n");
  EXPECT_EQ(temp.Read("Addon.log"), "Addon\r\nF:" + addon + "\r\n");
}

TEST_F(InstallLogTest, ALogThatCannotBeCreatedDoesNotStopTheOthers) {
  setup->installDir = temp.Path();
  AddLog("missing-dir\\First.log", "First", {});
  AddLog("Second.log", "Second", {});
  setup->WriteLogs();
  EXPECT_EQ(temp.Read("Second.log"), "Second\r\n");
}

TEST_F(InstallLogTest, RollbackDeletesTheFileBeforeItsEmptyDirectories) {
  const std::string games = temp.Path() + "\\Games";
  const std::string vantor = games + "\\Vantor";
  const std::string data = vantor + "\\Data";
  const std::string file = data + "\\a.pak";
  temp.Write("Games/Vantor/Data/a.pak", "x");
  temp.Write("Games/keep.txt", "not ours");
  auto& log = AddLog("UnInstall.log", "Vantor", {});
  log.entries = {"D:" + games, "D:" + vantor, "D:" + data, "F:" + file, "X", "F"};
  setup->Rollback();
  EXPECT_FALSE(FileOps::PathExists(file));
  EXPECT_FALSE(FileOps::PathExists(data));
  EXPECT_FALSE(FileOps::PathExists(vantor));
  EXPECT_TRUE(FileOps::DirectoryExists(games)) << "a directory that is not empty stays";
  EXPECT_EQ(log.entries.size(), 6u) << "entries stay in the item";
}
