/*
 * Checks how the setup finds a product's disc among the drives and what the copy step does around
 * it. AddDrive makes a folder in the temporary directory, puts the disc's check file on it if
 * asked, and adds it to the fake drive list. Disc builds the disc description that the searches
 * look for, and QueueItem puts a file from that disc into the queue. FindDisc is called directly.
 * RunStep(STEP_COPY) is driven through the fake UI's insert-disc answer.
 * HeadlessWindows::InsertDisc is driven through its timed looks, with the wait passed in.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Ui/Headless/HeadlessWindows.h"
#include "support/setup/SetupFixture.h"

class DiscTest : public SetupFixture {
 protected:
  // A drive whose root is a directory of the test; the disc's check file may
  // be put on it.
  std::string AddDrive(const std::string& name, const std::string& label, bool withCheckFile) {
    // A drive without the check file still gets a file, so its folder exists and it is only the
    // missing check file that rules it out.
    if (withCheckFile)
      temp.Write(name + "/game/disc2.id", "2");
    else
      temp.Write(name + "/other.txt", "");
    // The root ends with a separator, which is the form FindDisc hands back, so tests compare it
    // directly.
    const std::string root = temp.Path() + kSep + name + kSep;
    fakes.drives.drives.push_back({root, label});
    return root;
  }
  CCdRom Disc() const {
    CCdRom disc;
    disc.label = "VANTOR_2";
    // checkFile is taken relative to a drive root. packageDir is the folder on the disc that the
    // copy reads the disc's files from.
    disc.checkFile = "game\\disc2.id";
    disc.packageDir = "game\\";
    return disc;
  }
  void QueueItem(const CCdRom* cd, const std::string& source) {
    auto item = std::make_unique<CSetupFileItem>();
    // The item only points at the disc, so each test keeps its CCdRom alive in a local for as long
    // as the queue may use it.
    item->cd = cd;
    item->source = source;
    item->destination = source;
    setup->fileQueue.push_back(std::move(item));
  }
};

// Drives are tried in the order added. Drive e wins over f because the label compares without
// case, and only a drive with both the label and the check file counts.
TEST_F(DiscTest, LabelAndCheckFileBothDecide) {
  AddDrive("c", "SYSTEM", true);                          // right file, wrong label
  AddDrive("d", "VANTOR_2", false);                       // right label, no file
  const std::string e = AddDrive("e", "vantor_2", true);  // label in other case
  AddDrive("f", "VANTOR_2", true);
  std::string root;
  ASSERT_TRUE(setup->FindDisc(Disc(), root));
  EXPECT_EQ(root, e);
}

// With testVolumeLabel off the label is ignored, so c wins: it is first in order and holds the
// check file.
TEST_F(DiscTest, WithoutLabelTestTheFirstDriveWithTheFileWins) {
  const std::string c = AddDrive("c", "SYSTEM", true);
  AddDrive("e", "VANTOR_2", true);
  setup->run.testVolumeLabel = false;
  std::string root;
  ASSERT_TRUE(setup->FindDisc(Disc(), root));
  EXPECT_EQ(root, c);
}

TEST_F(DiscTest, NoDriveHoldsTheDisc) {
  AddDrive("d", "VANTOR_2", false);
  std::string root = "unchanged";
  // A failed search leaves the output root untouched.
  EXPECT_FALSE(setup->FindDisc(Disc(), root));
  EXPECT_EQ(root, "unchanged");
}

// A cancelled disc prompt jumps straight to the result step with an error. It prompts once with
// the disc's label, empties the queue and leaves no current disc.
TEST_F(DiscTest, CancelledPromptEndsTheCopyWithAnError) {
  const CCdRom disc = Disc();
  QueueItem(&disc, "a.pak");
  ui.insertDiscAnswer = kIdCancel;
  EXPECT_EQ(setup->RunStep(STEP_COPY), STEP_RESULT);
  EXPECT_EQ(setup->result, RESULT_ERROR);
  EXPECT_EQ(ui.discPrompts, StringList({"VANTOR_2"}));
  EXPECT_TRUE(setup->fileQueue.empty());
  EXPECT_EQ(setup->currentCd, nullptr);
}

TEST_F(DiscTest, ItemsOfOneDiscSearchForItOnce) {
  const std::string e = AddDrive("e", "VANTOR_2", true);
  temp.Write("e/game/a.pak", "a");
  temp.Write("e/game/b.pak", "b");
  // The package source folder holds nothing, so the copied bytes can only come from the disc's
  // package directory.
  setup->Package().sourceDir = temp.Path() + kSep + "src" + kSep;
  setup->installDir = temp.Path() + kSep + "dest";
  temp.Write("dest/.keep", "");
  const CCdRom disc = Disc();
  QueueItem(&disc, "a.pak");
  QueueItem(&disc, "b.pak");
  // Each RunStep hands over one file, and WaitForIdle lets that copy finish before the next step.
  // With the queue empty, a third step moves to STEP_COPY_END.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(setup->RunStep(STEP_COPY), STEP_COPY);
    ASSERT_TRUE(WaitForIdle());
  }
  EXPECT_EQ(temp.Read("dest/b.pak"), "b") << "read from the disc's package directory";
  EXPECT_EQ(fakes.drives.enumerations, 1);
  EXPECT_EQ(setup->currentCd, &disc);
  EXPECT_EQ(setup->cdRoot, e);
  EXPECT_TRUE(ui.discPrompts.empty());
  EXPECT_EQ(setup->RunStep(STEP_COPY), STEP_COPY_END);
}

// No drive holds the disc, so the fake prompt is asked. Answering OK with a root makes that root
// the disc's root, and the copy goes on.
TEST_F(DiscTest, PromptThatFindsTheDiscLetsTheCopyGoOn) {
  const CCdRom disc = Disc();
  QueueItem(&disc, "a.pak");
  ui.insertDiscAnswer = kIdOk;
  ui.insertDiscRoot = temp.Path() + kSep + "e" + kSep;
  temp.Write("e/game/a.pak", "a");
  setup->installDir = temp.Path();
  EXPECT_EQ(setup->RunStep(STEP_COPY), STEP_COPY);
  // The copy started by the step is stopped here, since only the disc state is checked.
  setup->Copies().Stop();
  EXPECT_EQ(setup->cdRoot, ui.insertDiscRoot);
  EXPECT_EQ(setup->currentCd, &disc);
}

// The headless prompt looks every 5 ms for 40 ms and reports each wait through the callback, so 40
// / 5 = 8 failed looks give kIdCancel. Once a matching drive exists, the next call finds it at its
// first look, taking the count from 8 to 9.
TEST_F(DiscTest, HeadlessPromptWaitsForTheDiscThenGivesUp) {
  std::vector<std::chrono::milliseconds> waits;
  HeadlessWindows headless(std::chrono::milliseconds(40), std::chrono::milliseconds(5),
                           [&](std::chrono::milliseconds period) { waits.push_back(period); });
  std::string root;
  EXPECT_EQ(headless.InsertDisc(*setup, Disc(), root), kIdCancel);
  EXPECT_EQ(fakes.drives.enumerations, 8) << "40 ms of looks every 5 ms";
  EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>(8, std::chrono::milliseconds(5)));
  const std::string e = AddDrive("e", "VANTOR_2", true);
  EXPECT_EQ(headless.InsertDisc(*setup, Disc(), root), kIdOk);
  EXPECT_EQ(root, e);
  EXPECT_EQ(fakes.drives.enumerations, 9) << "found at the first look";
}
