// The uninstaller's run from its command line to its exit status, over a
// real folder and the fakes of the registry, the Game Explorer and its view.
#include <gtest/gtest.h>

#include "Os/FileOps.h"
#include "Package/InstallLogFormat.h"
#include "Stringtable/Stringtable.h"
#include "Tools/uninstall/Uninstaller.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

namespace {

class FakeView : public IUninstallView {
 public:
  bool Ask(const std::string& question, const std::string& caption) override {
    questions.push_back(question);
    captions.push_back(caption);
    return answer;
  }
  void Begin(const UninstallTexts& texts) override { heading = texts.heading; }
  bool Progress(size_t done, size_t total, const std::string& current) override {
    shown.push_back(current);
    lastDone = done;
    lastTotal = total;
    return cancelAfter == 0 || done < cancelAfter;
  }
  void Finish(const std::string& text, const std::vector<std::string>& list) override {
    outcome = text;
    left = list;
  }
  void Tell(const std::string& text, const std::string&) override { told.push_back(text); }

  bool answer = true;
  size_t cancelAfter = 0;
  std::vector<std::string> questions, captions, shown, told, left;
  std::string heading, outcome;
  size_t lastDone = 0, lastTotal = 0;
};

class FakeFolders : public IShortcutFolders {
 public:
  std::vector<std::string> Folders() override { return folders; }
  std::vector<std::string> folders;
};

class UninstallerTest : public ::testing::Test {
 protected:
  UninstallerTest() {
    folder = temp.File("Vantor");
    services = fakes.Services();
    services.shortcutFolders = &folders;
    context.services = &services;
    context.view = &view;
    context.programPath = folder + "\\UnInstall.exe";
    ClearStringtables();
  }
  ~UninstallerTest() override { ClearStringtables(); }

  // An installed product: two files, a folder, the uninstaller and its log.
  void Install(const std::vector<std::string>& extra = {}) {
    temp.Write("Vantor/vantor.exe", "game");
    temp.Write("Vantor/Data/core.pak", "data");
    temp.Write("Vantor/UnInstall.exe", "uninstaller");
    std::vector<std::string> entries = {
        "D:" + folder, "D:" + folder + "\\Data", "F:" + folder + "\\Data\\core.pak",
        "F:" + folder + "\\vantor.exe", "F:" + folder + "\\UnInstall.exe"};
    entries.insert(entries.end(), extra.begin(), extra.end());
    entries.push_back("F:" + folder + "\\UnInstall.log");
    temp.Write("Vantor/UnInstall.log", InstallLogFormat::Write("Vantor", entries));
  }

  int Run(std::vector<std::string> arguments) {
    return RunUninstaller(ParseUninstallerArguments(arguments), context);
  }

  TempDir temp;
  std::string folder;
  FakeServices fakes;
  SetupServices services;
  FakeFolders folders;
  FakeView view;
  UninstallerContext context;
};

TEST_F(UninstallerTest, AsksOnceThenRemovesEverythingTheLogNamesAndItsFolder) {
  Install();
  EXPECT_EQ(Run({}), kUninstallRemoved);
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(view.questions[0], "Remove Vantor and all of its components?");
  EXPECT_EQ(view.heading, "Removing Vantor...");
  EXPECT_EQ(view.lastDone, view.lastTotal);
  EXPECT_EQ(view.outcome, "Vantor was removed.");
  EXPECT_TRUE(view.left.empty());
  EXPECT_FALSE(FileOps::PathExists(folder));
}

TEST_F(UninstallerTest, SilentRemovalKeepsTheSavedGameAndSaysSoInItsLog) {
  Install();
  temp.Write("Vantor/Saves/slot1.sav", "the player's");
  const std::string runLog = temp.File("run.log");
  EXPECT_EQ(Run({"/S", "/LOG=" + runLog}), kUninstallRemoved);
  EXPECT_TRUE(view.questions.empty());
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(temp.Read("Vantor/Saves/slot1.sav"), "the player's");
  EXPECT_FALSE(FileOps::PathExists(folder + "\\vantor.exe"));
  EXPECT_FALSE(FileOps::PathExists(folder + "\\UnInstall.log"));
  const std::string log = temp.Read("run.log");
  EXPECT_NE(log.find("Not removed: " + folder + " (it holds files that were not installed)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Exit status 0"), std::string::npos) << log;
}

TEST_F(UninstallerTest, NoKeepsEverything) {
  Install();
  view.answer = false;
  EXPECT_EQ(Run({}), kUninstallCancelled);
  EXPECT_TRUE(FileOps::FileExists(folder + "\\vantor.exe"));
  EXPECT_TRUE(view.shown.empty());
}

TEST_F(UninstallerTest, CancelStopsAndKeepsTheLogForAnotherRun) {
  Install();
  view.cancelAfter = 2;
  EXPECT_EQ(Run({}), kUninstallCancelled);
  EXPECT_EQ(view.shown.size(), 2u);
  EXPECT_TRUE(FileOps::FileExists(folder + "\\UnInstall.log"));
  EXPECT_TRUE(FileOps::FileExists(folder + "\\Data\\core.pak"));
  view.cancelAfter = 0;
  EXPECT_EQ(Run({}), kUninstallRemoved);
  EXPECT_FALSE(FileOps::PathExists(folder));
}

TEST_F(UninstallerTest, AHostileLogRemovesOnlyWhatIsTheProductsAndTellsTheRest) {
  const std::string system = temp.Write("Windows/win.ini", "the system's");
  Install({"F:" + system, "K:SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
           "G:{       1-   0-   0- 0 0- 0 0 0 0 0 0}:" + temp.File("Windows\\x.dll"),
           "F:" + folder + std::string(990, 'x'), "this line has no colon"});
  fakes.registry.SetValue(RegistryRoot::LocalMachine,
                          "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "Shell",
                          "explorer.exe");
  // A log cut short: the last entry names a longer path's beginning.
  std::string bytes = temp.Read("Vantor/UnInstall.log") + "F:" + folder + "\\vant";
  temp.Write("Vantor/UnInstall.log", bytes);
  temp.Write("Vantor/vant", "not named by a whole entry");
  EXPECT_EQ(Run({}), kUninstallFailed);
  EXPECT_EQ(temp.Read("Windows/win.ini"), "the system's");
  EXPECT_EQ(temp.Read("Vantor/vant"), "not named by a whole entry");
  EXPECT_TRUE(fakes.registry.HasKey(RegistryRoot::LocalMachine,
                                    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"));
  EXPECT_TRUE(fakes.gameExplorer.removals.empty());
  EXPECT_FALSE(FileOps::PathExists(folder + "\\vantor.exe"));
  EXPECT_EQ(view.outcome, "Some parts of Vantor could not be removed:");
  // The line without ":", the long line, the cut line; the file, the key and
  // the library refused; the folder that still holds the cut entry's file.
  std::string list;
  for (const std::string& line : view.left) list += line + "\n";
  EXPECT_EQ(view.left.size(), 7u) << list;
}

TEST_F(UninstallerTest, AnAddOnsLogRemovesOnlyItsOwnEntries) {
  Install();
  temp.Write("Vantor/Editor/editor.exe", "editor");
  temp.Write("Vantor/Editor/EditorUninstall.exe", "editor uninstaller");
  const std::string editor = folder + "\\Editor";
  temp.Write("Vantor/Editor/EditorUninstall.log",
             InstallLogFormat::Write("Vantor Editor",
                                     {"D:" + folder, "D:" + editor, "F:" + editor + "\\editor.exe",
                                      "F:" + editor + "\\EditorUninstall.exe",
                                      "F:" + editor + "\\EditorUninstall.log"}));
  context.programPath = editor + "\\EditorUninstall.exe";
  context.nameInFolder = "Editor\\EditorUninstall.exe";
  EXPECT_EQ(Run({"/S", "/LOG=" + temp.File("run.log")}), kUninstallRemoved);
  EXPECT_FALSE(FileOps::PathExists(editor));
  // The product's folder, which the add-on's log names too, stays untold.
  EXPECT_EQ(temp.Read("run.log").find("Not removed"), std::string::npos) << temp.Read("run.log");
  EXPECT_TRUE(FileOps::FileExists(folder + "\\vantor.exe"));
  EXPECT_TRUE(FileOps::FileExists(folder + "\\UnInstall.log"));
}

TEST_F(UninstallerTest, TheQuestionInThePlayersLanguageFromTheTableBesideIt) {
  Install();
  temp.Write(
      "Vantor/setup.csv",
      "LANGUAGE,English,German\r\n"
      "SETUP_STR_UNINSTALL_ASK,\"Remove %s?\",\"%s und alle seine Komponenten entfernen?\"\r\n");
  fakes.system.language = 0x0407;
  view.answer = false;
  Run({});
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(view.questions[0], "Vantor und alle seine Komponenten entfernen?");
}

TEST_F(UninstallerTest, AMissingLogOrAWrongCommandLineRemovesNothing) {
  EXPECT_EQ(Run({}), kUninstallFailed);
  ASSERT_EQ(view.told.size(), 1u);
  EXPECT_NE(view.told[0].find("UnInstall.log cannot be read"), std::string::npos);
  EXPECT_EQ(Run({"/X"}), kUninstallWrongUse);
  EXPECT_EQ(Run({"a.log", "b.log"}), kUninstallWrongUse);
}

TEST(UninstallerPaths, LogBesideAndInstallationFolder) {
  EXPECT_EQ(LogBeside("C:\\Games\\Vantor\\UnInstall.exe"), "C:\\Games\\Vantor\\UnInstall.log");
  EXPECT_EQ(LogBeside("C:\\Games\\Vantor\\setup"), "C:\\Games\\Vantor\\setup.log");
  EXPECT_EQ(LogBeside("C:\\Games\\v.1\\.hidden"), "C:\\Games\\v.1\\.hidden.log");
  EXPECT_EQ(InstallFolderOf("C:\\Games\\Vantor\\Editor\\EditorUninstall.log",
                            "Editor\\EditorUninstall.exe"),
            "C:\\Games\\Vantor");
  EXPECT_EQ(InstallFolderOf("C:\\Games\\Vantor\\UnInstall.log", ""), "C:\\Games\\Vantor");
}

}  // namespace
