/*
 * Tests the installer's result step and the temporary directory it cleans up. Each ResultCase row
 * sets up one run: a journal with a new file and a replaced file, an uninstall log and a temporary
 * directory. The test then runs STEP_RESULT and checks the first message box, whether the
 * journal's changes were rolled back, the result dialog, restart requests, the final result and
 * that the directory is gone. The other tests pin down TempDirFor's naming, RemoveTree's handling
 * of links, read-only files and the root, and that ExtractSupportFiles never writes over an
 * existing file.
 */
#include <gtest/gtest.h>

#include "Os/FileOps.h"
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#include "support/setup/PackageBytes.h"
#include "support/setup/SetupFixture.h"

namespace {
// One row of the result table: the result given to the step and what the step must leave behind.
struct ResultCase {
  int32_t result;
  const char* message;  // first box, or nullptr
  // The type flags the first box must be shown with, compared as they stand.
  unsigned type;
  bool rolledBack;
  bool resultDialog;
  int answer;  // answer to the first box
  // How many restarts the fake session must have been asked for.
  int restartRequests;
  // The result the step must leave in setup->result.
  int32_t finalResult;
};

// For example, RESULT_DIRECTX_ERROR shows its box but keeps the files and shows the result dialog,
// and ends as RESULT_OK. The two RESULT_RESTART rows differ only in the answer: kIdYes asks for
// one restart, kIdNo for none.
const ResultCase kResultCases[] = {
    {RESULT_OK, nullptr, 0, false, true, kIdOk, 0, RESULT_OK},
    {RESULT_INTERERR, "interr", 0x30, true, false, kIdOk, 0, RESULT_INTERERR},
    {RESULT_CANCELUSER, "canceled", 0x30, true, false, kIdOk, 0, RESULT_CANCELUSER},
    {RESULT_ERROR, "error\nmay not work", 0x30, true, false, kIdOk, 0, RESULT_ERROR},
    {RESULT_RESTART, "restart?", 0x24, false, false, kIdYes, 1, RESULT_RESTART},
    {RESULT_RESTART, "restart?", 0x24, false, false, kIdNo, 0, RESULT_RESTART},
    {RESULT_DIRECTX_ERROR, "dx error", 0x30, false, true, kIdOk, 0, RESULT_OK},
    {7, nullptr, 0, false, true, kIdOk, 0, 7},  // outside the table: as success
};
}  // namespace

class ResultStepTest : public SetupFixture, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ResultStepTest, MessageRollbackResultDialogAndTemporaryDirectory) {
  const ResultCase& c = GetParam();
  setup->run.appName = "Vantor";
  // An installed file recorded in a log and the journal, one that replaced
  // a file of the player's, and the installer's temporary directory.
  setup->Record().Journal().Begin(std::string(), "Vantor", temp.File("dest"));
  const std::string installed = temp.File("dest/a.pak");
  setup->Record().Journal().Created(installed);
  temp.Write("dest/a.pak", "data");
  const std::string replaced = temp.Write("dest/player.cfg", "the player's");
  // The backup path is kept so the test can check it is gone whether the step rolls back or
  // commits.
  const std::string backup = setup->Record().Journal().MoveAside(replaced);
  ASSERT_FALSE(backup.empty());
  // The new file at the old name is recorded after the move, so a roll-back deletes it before the
  // backup comes back.
  setup->Record().Journal().Created(replaced);
  temp.Write("dest/player.cfg", "installed");
  auto log = std::make_unique<CSetupLogFileItem>();
  log->fileName = "UnInstall.log";
  log->AddEntryOnce("F:" + installed);
  log->AddEntryOnce("F:" + replaced);
  setup->logItems.push_back(std::move(log));
  const std::string tempDir = setup->Package().TempDirFor("Vantor");
  ASSERT_TRUE(FileOps::MakePrivateDirectory(tempDir));
  // temp.Write takes a path relative to the temporary root; the +1 skips the separator after it.
  temp.Write(tempDir.substr(temp.Path().size() + 1) + "/data/setup.wav", "RIFF");
  // The queued answer is consumed by the first box shown.
  fakes.messageBoxes.answers = {c.answer};

  setup->result = c.result;
  EXPECT_EQ(setup->RunStep(STEP_RESULT), STEP_END);

  if (c.message) {
    ASSERT_FALSE(fakes.messageBoxes.shown.empty());
    EXPECT_EQ(fakes.messageBoxes.shown[0].text, c.message);
    EXPECT_EQ(fakes.messageBoxes.shown[0].type, c.type);
  } else {
    EXPECT_TRUE(fakes.messageBoxes.shown.empty());
  }
  EXPECT_EQ(FileOps::FileExists(installed), !c.rolledBack);
  EXPECT_EQ(temp.Read("dest/player.cfg"), c.rolledBack ? "the player's" : "installed");
  EXPECT_FALSE(FileOps::PathExists(backup)) << "the backup is put back or deleted";
  EXPECT_EQ(ui.resultDialogs, c.resultDialog ? 1 : 0);
  EXPECT_EQ(fakes.session.restartRequests, c.restartRequests);
  EXPECT_EQ(setup->result, c.finalResult);
  EXPECT_FALSE(FileOps::PathExists(tempDir)) << "temporary directory left behind";
}

INSTANTIATE_TEST_SUITE_P(EveryResult, ResultStepTest, ::testing::ValuesIn(kResultCases));

using TemporaryDirectoryTest = SetupFixture;

TEST_F(TemporaryDirectoryTest, NamedAfterTheApplicationAndTheRun) {
  const std::string prefix = temp.Path() + kSep + "Vantor - Installer.";
  const std::string name = setup->Package().TempDirFor("Vantor");
  ASSERT_EQ(name.substr(0, prefix.size()), prefix);
  // The name is the prefix plus 16 hex digits.
  EXPECT_EQ(name.size(), prefix.size() + 16) << "sixteen hex digits of this run";
  EXPECT_EQ(setup->Package().TempDirFor("Vantor"), name) << "the same for the whole run";
  // With an empty application name the prefix is one separator plus the 13 characters of " -
  // Installer.", hence size() + 14.
  EXPECT_EQ(setup->Package().TempDirFor("").substr(0, temp.Path().size() + 14),
            temp.Path() + kSep + " - Installer.");
  CSetupObject other(fakes.Services(), &ui);
  EXPECT_NE(other.Package().TempDirFor("Vantor"), name) << "another run cannot guess it";
  // The name computed a moment ago is not returned once no temporary path is available.
  fakes.system.hasTempPath = false;
  EXPECT_EQ(setup->Package().TempDirFor("Vantor"), "");
}

TEST_F(TemporaryDirectoryTest, PlantsAreNeverWrittenThroughNorFollowed) {
  setup->run.appName = "Vantor";
  fakes.resources.Add("SETUP_3RD_PARTY_AND_DATA", BankBytes({{"setup.bmp", "BM"}}));
  const std::string target = setup->Package().TempDirFor("Vantor");
  // Another user's folder already at the run's name: not ours, not used.
  temp.Write(target.substr(temp.Path().size() + 1) + "/setup.bmp", "planted");
  setup->Package().ExtractSupportFiles();
  EXPECT_EQ(temp.Read(target.substr(temp.Path().size() + 1) + "/setup.bmp"), "planted")
      << "an existing file is never written over";
#ifndef _WIN32
  // A link inside the folder to a folder elsewhere: removing the tree
  // removes the link, not what it points to.
  temp.Write("precious/file.txt", "keep");
  // The link points outside the tree; RemoveTree must remove the link itself, not what it points
  // to.
  ASSERT_EQ(::symlink(temp.File("precious").c_str(), (target + "/link").c_str()), 0);
  setup->Package().RemoveTree(target, true);
  EXPECT_FALSE(FileOps::PathExists(target));
  EXPECT_EQ(temp.Read("precious/file.txt"), "keep");
#endif
}

TEST_F(TemporaryDirectoryTest, RemoveTreeTakesReadOnlyFilesAndNestedDirectories) {
  const std::string locked = temp.Write("tree/sub/deeper/locked.bin", "x");
  temp.Write("tree/top.txt", "y");
#ifndef _WIN32
  // Read-only, so RemoveTree has to delete it anyway.
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
#endif
  // Joined with a backslash on every platform, so RemoveTree must take it as a separator.
  const std::string tree = temp.Path() + "\\tree";
  // With false the contents go and the root stays; with true the root goes as well.
  setup->Package().RemoveTree(tree, false);
  EXPECT_TRUE(FileOps::DirectoryExists(tree));
  std::vector<FileOps::DirEntry> left;
  ASSERT_TRUE(FileOps::ListDirectory(tree, left));
  EXPECT_TRUE(left.empty());
  setup->Package().RemoveTree(tree, true);
  EXPECT_FALSE(FileOps::PathExists(tree));
}

TEST_F(TemporaryDirectoryTest, NoTemporaryPathRemovesNothing) {
  fakes.system.hasTempPath = false;
  // A folder named like an empty-name temporary directory must survive a result step that has no
  // temporary path.
  temp.Write(" - Installer/keep.txt", "k");
  EXPECT_EQ(setup->RunStep(STEP_RESULT), STEP_END);
  EXPECT_TRUE(FileOps::FileExists(temp.File(" - Installer/keep.txt")));
  EXPECT_EQ(setup->Package().TempDirFor(""), "");
}
