// The uninstaller's run from its command line to its exit status, over a
// real folder and the fakes of the registry, the Game Explorer and its view.
#include <gtest/gtest.h>

#include <functional>
#ifndef _WIN32
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#endif

#include "Os/FileOps.h"
#include "Package/InstallLogFormat.h"
#include "Package/PackageLayout.h"
#include "Stringtable/Stringtable.h"
#include "Tools/uninstall/Uninstaller.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

namespace {

class FakeView : public IUninstallView {
 public:
  bool Ask(const std::string& question, const std::string& caption) override {
    if (onAsk) onAsk();
    questions.push_back(question);
    captions.push_back(caption);
    return answer;
  }
  void Begin(const UninstallTexts& texts) override { heading = texts.heading; }
  bool Progress(size_t done, size_t total, const std::string& current) override {
    shown.push_back(current);
    if (onProgress) onProgress(done);
    lastDone = done;
    lastTotal = total;
    return cancelAfter == 0 || done < cancelAfter;
  }
  void Finish(const std::string& text, const std::vector<std::string>& list) override {
    outcome = text;
    left = list;
  }
  void Tell(const std::string& text, const std::string&) override { told.push_back(text); }
  bool AskRetry(const std::string& text, const std::string&) override {
    retryQuestions.push_back(text);
    return onRetry && onRetry();
  }

  bool answer = true;
  size_t cancelAfter = 0;
  std::vector<std::string> questions, captions, shown, told, left;
  std::string heading, outcome;
  size_t lastDone = 0, lastTotal = 0;
  // What happens meanwhile: the player's programs are free to change the
  // folder while the question waits or the removal runs.
  std::function<void()> onAsk;
  std::function<void(size_t done)> onProgress;
  // The player's answer to Retry/Cancel (Cancel without it).
  std::function<bool()> onRetry;
  std::vector<std::string> retryQuestions;
};

class FakeFolders : public IShortcutFolders {
 public:
  std::vector<std::string> Folders() override { return folders; }
  std::vector<std::string> OtherUsersFolders() override { return otherUsers; }
  std::vector<std::string> otherUsers;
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

TEST_F(UninstallerTest, TheTitleGoesInForPercentZeroAndForTheOlderPercentS) {
  for (const char* text : {"Remove %0 now?", "Remove %s now?"}) {
    SCOPED_TRACE(text);
    ClearStringtables();
    view.questions.clear();
    Install();
    temp.Write("Vantor/setup.csv",
               std::string("LANGUAGE,English\r\nSETUP_STR_UNINSTALL_ASK,\"") + text + "\"\r\n");
    view.answer = false;
    Run({});
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0], "Remove Vantor now?");
  }
}

TEST_F(UninstallerTest, AMissingLogOrAWrongCommandLineRemovesNothing) {
  EXPECT_EQ(Run({}), kUninstallFailed);
  ASSERT_EQ(view.told.size(), 1u);
  EXPECT_NE(view.told[0].find("UnInstall.log cannot be read"), std::string::npos);
  EXPECT_EQ(Run({"/X"}), kUninstallWrongUse);
  EXPECT_EQ(Run({"a.log", "b.log"}), kUninstallWrongUse);
}

TEST_F(UninstallerTest, AnotherRunOfTheFolderRefusesBeforeTheQuestion) {
  Install();
  // The installer's name for its destination's lock.
  fakes.runLocks.heldElsewhere.insert("destination:" + folder);
  const std::string runLog = temp.File("run.log");
  EXPECT_EQ(Run({"/LOG=" + runLog}), kUninstallFailed);
  EXPECT_TRUE(view.questions.empty());
  ASSERT_EQ(view.told.size(), 1u);
  EXPECT_EQ(view.told[0], "Another installation or removal in " + folder +
                              " is running, so nothing was removed. Start the uninstaller "
                              "again once it has ended.");
  EXPECT_TRUE(FileOps::FileExists(folder + "\\vantor.exe"));
  EXPECT_NE(temp.Read("run.log").find("Exit status 3"), std::string::npos);

  fakes.runLocks.heldElsewhere.clear();
  EXPECT_EQ(Run({}), kUninstallRemoved);
  EXPECT_EQ(fakes.runLocks.asked.back(), "destination:" + folder);
}

TEST_F(UninstallerTest, WhatIsLeftAfterTheProgramsStatusWasToldStillEndsWith3) {
  Install();
  context.programRunsElsewhere = true;
  bool toldBeforeProgram = false;
  context.beforeOwnFile = [&](int status) {
    // The log goes before the word; the program, whose process waits for
    // it, after.
    toldBeforeProgram = status == kUninstallRemoved &&
                        !FileOps::PathExists(folder + "\\UnInstall.log") &&
                        FileOps::FileExists(folder + "\\UnInstall.exe");
    return std::string();
  };
  EXPECT_EQ(Run({"/S"}), kUninstallRemoved);
  EXPECT_TRUE(toldBeforeProgram);
  EXPECT_FALSE(FileOps::PathExists(folder));

  // A temporary copy that stayed, or a log that could not go, is told and ends with 3.
  Install();
  context.beforeOwnFile = nullptr;
  context.copyLeft = temp.File("Temp\\~uninstall-1.exe");
  EXPECT_EQ(Run({"/S", "/LOG=" + temp.File("run.log")}), kUninstallFailed);
  EXPECT_NE(temp.Read("run.log").find("Not removed: " + context.copyLeft), std::string::npos);
  context.copyLeft.clear();

  Install();
  view.onProgress = [&](size_t done) {
    // The log's name now holds a folder with a file in it.
    if (done == 1) {
      FileOps::RemoveFile(folder + "\\UnInstall.log");
      temp.Write("Vantor/UnInstall.log/x", "x");
    }
  };
  EXPECT_EQ(Run({}), kUninstallFailed);
  EXPECT_EQ(view.outcome, "Some parts of Vantor could not be removed:");

  // The program, which goes after the word: its process's status stands,
  // the run's own is 3.
  view.onProgress = nullptr;
  FileOps::RemoveFile(folder + "\\UnInstall.log\\x");
  FileOps::RemoveEmptyDirectory(folder + "\\UnInstall.log");
  Install();
  int told = -1;
  context.beforeOwnFile = [&](int status) {
    told = status;
    FileOps::RemoveFile(folder + "\\UnInstall.exe");
    temp.Write("Vantor/UnInstall.exe/x", "x");
    return std::string("The started uninstaller has not ended");
  };
  context.inPlaceReason = "the temporary copy could not be started (error 5)";
  EXPECT_EQ(Run({"/LOG=" + temp.File("run2.log")}), kUninstallFailed);
  // Both notes are in the run's log: why the program's file may stay.
  EXPECT_NE(temp.Read("run2.log").find("Working in place: " + context.inPlaceReason),
            std::string::npos);
  EXPECT_NE(temp.Read("run2.log").find("The started uninstaller has not ended"), std::string::npos);
  EXPECT_EQ(told, kUninstallRemoved);
  ASSERT_EQ(view.left.size(), 2u);
  EXPECT_EQ(view.left[0], folder + "\\UnInstall.exe (could not be removed)");
}

// A file that cannot be removed yet (here a folder in the place of the
// game's program, which no file removal takes): everything else goes, but
// the uninstall entry, the product key, the log and the uninstaller stay,
// so that the list of programs still offers the removal of the rest.
TEST_F(UninstallerTest, WhileAFileIsLeftTheEntryTheKeyAndTheUninstallerStay) {
  const RegistryRoot hklm = RegistryRoot::LocalMachine;
  const std::string uninstallKey =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantor";
  const std::string productKey = "Software\\Vantor";
  auto install = [&]() {
    Install({"K:" + uninstallKey, "K:" + productKey});
    fakes.registry.SetValue(hklm, uninstallKey, "UninstallString",
                            "\"" + folder + "\\UnInstall.exe\"");
    fakes.registry.SetValue(hklm, productKey, "MAIN", folder);
    FileOps::RemoveFile(folder + "/vantor.exe");
    temp.Write("Vantor/vantor.exe/held", "x");
  };
  auto release = [&]() {
    FileOps::RemoveFile(folder + "/vantor.exe/held");
    FileOps::RemoveEmptyDirectory(folder + "/vantor.exe");
    temp.Write("Vantor/vantor.exe", "game");
  };
  auto stays = [&](bool whole) {
    EXPECT_EQ(fakes.registry.HasKey(hklm, uninstallKey), whole);
    EXPECT_EQ(fakes.registry.HasKey(hklm, productKey), whole);
    EXPECT_EQ(FileOps::FileExists(folder + "/UnInstall.log"), whole);
    EXPECT_EQ(FileOps::FileExists(folder + "/UnInstall.exe"), whole);
  };

  // Unattended: status 3, the rest for the next run.
  install();
  const std::string runLog = temp.File("run.log");
  EXPECT_EQ(Run({"/S", "/LOG=" + runLog}), kUninstallFailed);
  stays(true);
  EXPECT_FALSE(FileOps::PathExists(folder + "/Data"));
  EXPECT_NE(temp.Read("run.log").find("Not removed: " + folder + "\\vantor.exe"), std::string::npos)
      << temp.Read("run.log");
  release();
  EXPECT_EQ(Run({"/S"}), kUninstallRemoved);
  stays(false);
  EXPECT_FALSE(FileOps::PathExists(folder));

  // In the window: Cancel leaves the same and says the entry stays.
  install();
  EXPECT_EQ(Run({}), kUninstallFailed);
  ASSERT_EQ(view.retryQuestions.size(), 1u);
  EXPECT_NE(view.retryQuestions[0].find(folder + "\\vantor.exe (could not be removed)"),
            std::string::npos)
      << view.retryQuestions[0];
  EXPECT_NE(view.outcome.find("stays in the list of installed programs"), std::string::npos);
  stays(true);

  // Retry once the program has let go: all of it goes in this run.
  view = FakeView();
  view.onRetry = [&]() {
    release();
    return true;
  };
  EXPECT_EQ(Run({}), kUninstallRemoved);
  EXPECT_EQ(view.retryQuestions.size(), 1u);
  EXPECT_EQ(view.outcome, "Vantor was removed.");
  stays(false);
  EXPECT_FALSE(FileOps::PathExists(folder));
}

// A log an older installer wrote in the system's code page: its names with
// letters outside ASCII still name the files, which were made under their
// real names.
TEST_F(UninstallerTest, ALogInTheSystemsCodePageIsReadAsSuch) {
  Install();
  temp.Write(
      "Vantor/Gr\xC3\xB6\xC3\x9F"
      "e.txt",
      "size");
  temp.Write("Vantor/Lies mich f\xC3\xBCr Spieler.txt", "readme");
  const std::string log = InstallLogFormat::Write(
      "Vantor", {"D:" + folder,
                 "F:" + folder +
                     "\\Gr\xF6\xDF"
                     "e.txt",
                 "F:" + folder + "\\Lies mich f\xFCr Spieler.txt", "F:" + folder + "\\vantor.exe",
                 "D:" + folder + "\\Data", "F:" + folder + "\\Data\\core.pak",
                 "F:" + folder + "\\UnInstall.exe", "F:" + folder + "\\UnInstall.log"});
  temp.Write("Vantor/UnInstall.log", log);
  EXPECT_EQ(Run({"/S"}), kUninstallRemoved);
  EXPECT_FALSE(FileOps::PathExists(folder));
}

// A log placed in one of the system's folders names the system's files as
// the product's: nothing is removed, and the player is told why.
TEST_F(UninstallerTest, ALogInASystemFolderRemovesNothing) {
  temp.Write("Windows/win.ini", "the system's");
  temp.Write("Profile/notes.txt", "the player's");
  fakes.system.environment = {{"SystemRoot", temp.File("Windows")},
                              {"USERPROFILE", temp.File("Profile")}};
  for (const char* place : {"Windows", "Profile", "Windows/System"}) {
    SCOPED_TRACE(place);
    const std::string dir = temp.File(place);
    const std::string log = std::string(place) + "/UnInstall.log";
    temp.Write(log, InstallLogFormat::Write("Vantor", {"F:" + temp.File("Windows/win.ini"),
                                                       "F:" + temp.File("Profile/notes.txt")}));
    context.programPath = dir + "/UnInstall.exe";
    view = FakeView();
    EXPECT_EQ(Run({}), kUninstallFailed);
    EXPECT_EQ(temp.Read("Windows/win.ini"), "the system's");
    EXPECT_EQ(temp.Read("Profile/notes.txt"), "the player's");
    EXPECT_TRUE(FileOps::FileExists(temp.File(log)));
    ASSERT_EQ(view.told.size(), 1u);
    EXPECT_NE(view.told[0].find("a folder of the system's"), std::string::npos) << view.told[0];
  }
}

// A product installed by one user for that user alone, removed by another
// (an administrator): its group in the first user's Start menu goes too.
TEST_F(UninstallerTest, LinksInAnotherUsersStartMenuGo) {
  const std::string other = temp.File("Users/Other/Programs");
  for (bool known : {false, true}) {
    SCOPED_TRACE(known ? "the other user's folders known" : "only this user's folders");
    Install({"D:" + other + "\\Vantor", "F:" + other + "\\Vantor\\Play.lnk"});
    temp.Write("Users/Other/Programs/Vantor/Play.lnk", "link");
    folders.folders = {temp.File("Users/Me/Programs")};
    folders.otherUsers = known ? std::vector<std::string>{other} : std::vector<std::string>{};
    EXPECT_EQ(Run({"/S"}), known ? kUninstallRemoved : kUninstallFailed);
    EXPECT_EQ(FileOps::PathExists(other + "/Vantor"), !known);
    EXPECT_TRUE(FileOps::DirectoryExists(other));
  }
}

TEST_F(UninstallerTest, TheTableInsideTheProgramIsReadWhereItLies) {
  Install();
  fakes.resources.Add(
      PackageLayout::kStringTableResource,
      "LANGUAGE,English,German\r\n"
      "SETUP_STR_UNINSTALL_ASK,\"Remove %s?\",\"%s und alle seine Komponenten entfernen?\"\r\n");
  fakes.system.language = 0x0407;
  // No temporary folder to write a copy to: none is needed.
  fakes.system.tempPath = temp.File("NoTemp") + "/";
  view.answer = false;
  Run({});
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(view.questions[0], "Vantor und alle seine Komponenten entfernen?");
  EXPECT_FALSE(FileOps::PathExists(temp.File("NoTemp")));
}

#ifndef _WIN32
// The folder, or one inside it, replaced by a link while the question waits
// or the removal runs: what the link leads to stays, each entry is told.
TEST_F(UninstallerTest, AFolderSwappedForALinkIsNeverRemovedThrough) {
  struct Case {
    const char* name;
    const char* swapped;  // below the installation folder, "" for itself
    size_t afterEntries;  // 0: during the question
    const char* told;     // in the run's log
  };
  const Case cases[] = {
      {"the folder during the question", "", 0, "is a link, so nothing was removed"},
      {"the folder during the removal", "", 1, "has become a link"},
      {"a folder inside during the question", "Data", 0, "has become a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    const std::string victim = temp.Write("Victim/Data/core.pak", "another program's");
    temp.Write("Victim/vantor.exe", "another program's");
    temp.Write("Victim/UnInstall.exe", "another program's");
    temp.Write("Victim/UnInstall.log", "another program's");
    const std::string swapped = *c.swapped ? folder + "/" + c.swapped : folder;
    const std::string target =
        *c.swapped ? temp.File("Victim") + "/" + c.swapped : temp.File("Victim");
    auto swap = [&]() {
      ASSERT_EQ(std::rename(swapped.c_str(), (swapped + ".moved").c_str()), 0);
      ASSERT_EQ(symlink(target.c_str(), swapped.c_str()), 0);
    };
    view.onAsk = c.afterEntries == 0 ? std::function<void()>(swap) : nullptr;
    view.onProgress = [&](size_t done) {
      if (c.afterEntries && done == c.afterEntries) swap();
    };
    EXPECT_EQ(Run({"/LOG=" + temp.File("run.log")}), kUninstallFailed);
    for (const char* file : {"Data/core.pak", "vantor.exe", "UnInstall.exe", "UnInstall.log"})
      EXPECT_EQ(temp.Read(std::string("Victim/") + file), "another program's") << file;
    EXPECT_TRUE(FileOps::DirectoryExists(temp.File("Victim/Data")));
    EXPECT_NE(temp.Read("run.log").find(c.told), std::string::npos) << temp.Read("run.log");
    std::string window;
    for (const std::string& line : view.left) window += line + "\n";
    for (const std::string& line : view.told) window += line + "\n";
    EXPECT_NE(window.find(c.told), std::string::npos) << window;
    // Clean up for the next case.
    ::unlink(swapped.c_str());
    std::rename((swapped + ".moved").c_str(), swapped.c_str());
    std::system(("rm -rf '" + folder + "' '" + temp.File("Victim") + "'").c_str());
    view = FakeView();
  }
}
#endif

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
