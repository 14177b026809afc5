// The result dialog's boxes, captions, layout and data exchange, and the
// finishing actions it leads to.
#include <gtest/gtest.h>

#include "PagesFixture.h"
#include "Os/FileOps.h"
#include "Setup/Pages/ResultDialog.h"
#include "Ui/Headless/HeadlessWindows.h"
#include "Ui/Headless/MemoryDialog.h"

class ResultDialogTest : public PagesFixture {
 protected:
  MemoryDialog dialog = MemoryTemplates::ResultDialog();
  // Builds a new logic object over the current setup and dialog on each call, so a case that
  // reassigns the dialog gets logic bound to the fresh copy only if it calls this afterwards.
  ResultDialogLogic Logic() { return ResultDialogLogic(*setup, dialog, dialog, dialog.Root()); }
};

// Even-numbered actions are written as kind E with "+", odd ones as kind O with "-", so only the
// even boxes should start ticked.
TEST_F(ResultDialogTest, BoxesTicksAndLayoutByNumberOfActions) {
  struct Case {
    size_t actions;
    int okTop;  // 7 below the last action's box, or below the message
  };
  // Template rectangles: message 13..21, box i at 25 + 15 i, 10 high, OK 14 high.
  const Case cases[] = {{0, 21 + 7}, {2, 50 + 7}, {10, 170 + 7}};
  // With two actions the last used box is box 1 at 40..50, so OK goes to 50 + 7 = 57; with ten it
  // is box 9 at 160..170, giving 177; with none OK sits 7 below the message's bottom at 21.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actions);
    // Each case starts from the template again, because the previous case moved OK, resized the
    // client area and hid or showed boxes.
    dialog = MemoryTemplates::ResultDialog();
    // Cleared so the previous case's lines do not add to this case's count.
    setup->finishingActions.clear();
    // The line format is kind, colon, tick character, bar, base letter, bar, file, bar, caption.
    for (size_t i = 0; i < c.actions; ++i)
      setup->finishingActions.push_back((i % 2 ? "O:-|D|f" : "E:+|D|f") + std::to_string(i) +
                                        ".exe|Action " + std::to_string(i));
    auto logic = Logic();
    logic.Init();
    // All kBoxCount boxes are checked, so boxes beyond the actions must be hidden, disabled and
    // unticked rather than merely left alone.
    for (size_t i = 0; i < ResultDialogLogic::kBoxCount; ++i) {
      const auto* box = dialog.Find(ResultDialogLogic::kActionBoxes[i]);
      const bool used = i < c.actions;
      EXPECT_EQ(box->shown, used) << i;
      EXPECT_EQ(box->enabled, used) << i;
      EXPECT_EQ(box->checked, used && i % 2 == 0) << i;
      // Unused boxes keep their template text, so only used ones are compared.
      if (used) {
        EXPECT_EQ(box->text, "Action " + std::to_string(i));
      }
    }
    // Only OK's vertical position changes; its left edge and height stay. The client area ends 7
    // below OK, e.g. 28 + 14 + 7 = 49 with no actions.
    const auto* ok = dialog.Find(ControlId::kOk);
    EXPECT_EQ(ok->rect.top, c.okTop);
    EXPECT_EQ(ok->rect.Height(), 14);
    EXPECT_EQ(ok->rect.left, 130);
    EXPECT_EQ(dialog.ClientHeight(), c.okTop + 14 + 7);
  }
  // Action 8 uses box 1032, action 9 box 1031: top to bottom in action order.
  EXPECT_LT(dialog.Find(1032)->rect.top, dialog.Find(1031)->rect.top);
  // These checks run after the loop, so they see the ten-action case.
  EXPECT_EQ(dialog.Find(1032)->text, "Action 8");
}

TEST_F(ResultDialogTest, WhichLinesAreOfferedAndHow) {
  struct Case {
    const char* line;
    bool offered;
    const char* caption;
    bool ticked;
  };
  // Only "+" ticks a box; "-" and a space both leave it clear. A line is offered only when a bar
  // follows the file name.
  const Case cases[] = {
      {"E:+|D|Vantor.exe|$SETUP_ACTION_LAUNCH", true, "Play Vantor now", true},
      {"O:-|D|readme.txt|Readme", true, "Readme", false},
      {"O:+|D|readme.txt|", true, "", true},  // empty caption: a ticked box without text
      {"O: |D|readme.txt|Readme", true, "Readme", false},
      {"E:+|D|Vantor.exe", false, "", false},  // no "|" after the file
      {"E:+|D|", false, "", false},            // six characters
      {"E:+|D|a|b|c", true, "b|c", true},      // the caption is all after the first bar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    dialog = MemoryTemplates::ResultDialog();
    // A single action, so box 1023 is the one that carries it.
    setup->finishingActions = {c.line};
    auto logic = Logic();
    logic.Init();
    const auto* box = dialog.Find(1023);
    EXPECT_EQ(box->shown, c.offered);
    EXPECT_EQ(box->checked, c.ticked);
    if (c.offered) {
      EXPECT_EQ(box->text, c.caption);
    }
  }
}

TEST_F(ResultDialogTest, CaptionAndTextsAreLocalized) {
  // A caption starting with "$" is looked up in the texts, and "%0" in that text becomes the app
  // name.
  setup->finishingActions = {"E:+|D|Vantor.exe|$SETUP_ACTION_LAUNCH"};
  auto logic = Logic();
  logic.Init();
  EXPECT_EQ(dialog.Caption(), "Vantor Setup");
  EXPECT_EQ(dialog.ControlText(ControlId::kResultMessage), "Installed.");
  EXPECT_EQ(dialog.ControlText(ControlId::kOk), "OK");
  EXPECT_EQ(dialog.ControlText(1024), "Fin Action 1");  // hidden placeholders stay
}

TEST_F(ResultDialogTest, OkStoresTheTicksOfTheUsedBoxesOnly) {
  setup->finishingActions = {"E:+|D|a.exe|A", "O:-|D|b.txt|B", "W:+|D|c.exe"};
  // Every state is preset to 5 so the test can see which entries StoreChoices overwrites.
  for (auto& state : setup->Integration().actionStates) state = 5;
  auto logic = Logic();
  logic.Init();
  // Flips both offered boxes against their starting ticks: the first began ticked, the second
  // clear.
  dialog.SetChecked(1023, false);
  dialog.SetChecked(1024, true);
  logic.StoreChoices();
  EXPECT_EQ(setup->Integration().actionStates[0], 0);
  EXPECT_EQ(setup->Integration().actionStates[1], 1);
  EXPECT_EQ(setup->Integration().actionStates[2], 0);  // not offered: hidden and clear
  // The third line has "+" but no caption bar, so it was never offered and is stored as 0.
  EXPECT_EQ(setup->Integration().actionStates[3], 5);  // beyond the actions: left as they were
}

// The headless dialog stores 0 even for a line marked "+", so running the actions afterwards
// starts nothing.
TEST_F(ResultDialogTest, HeadlessDialogChoosesNothing) {
  setup->finishingActions = {"E:+|D|Vantor.exe|Play"};
  HeadlessWindows headless;
  headless.ShowResultDialog(*setup);
  setup->Integration().RunFinishingActions();
  EXPECT_EQ(setup->Integration().actionStates[0], 0);
  EXPECT_TRUE(fakes.processes.started.empty());
}

using FinishingActionsTest = PagesFixture;

TEST_F(FinishingActionsTest, KindsBasesAndWorkingDirectories) {
  setup->installDir = "C:\\Games\\Vantor";
  // Base D resolves against installDir and base S against the package's source directory.
  setup->Package().sourceDir = "E:\\";
  setup->finishingActions = {
      "E:+|D|Vantor.exe|Play",   "O:+|S|docs\\manual.pdf|Manual", "W:+|D|config.exe",
      "e:+|X|C:\\tool.exe|Tool", "X:+|D|ignored.exe|Nothing",     "O:+|d|readme.txt|Readme",
      "W:-|D|notticked.exe|Not",
  };
  // Only the first six states are set to 1; the seventh ("W:-") is not set and is not expected to
  // start. The fifth, kind X, is ticked yet starts nothing.
  for (size_t i = 0; i < 6; ++i) setup->Integration().actionStates[i] = 1;
  setup->Integration().RunFinishingActions();
  using S = FakeProcesses::Started;
  // Kinds E and O get the base directory plus a backslash as working directory, W gets an empty
  // one; lower-case "e" and "d" act as their upper-case letters.
  const std::vector<S> expected = {
      {'E', "C:\\Games\\Vantor\\Vantor.exe", "C:\\Games\\Vantor\\"},
      {'O', "E:\\docs\\manual.pdf", "E:\\"},
      {'W', "C:\\Games\\Vantor\\config.exe", ""},
      {'E', "C:\\tool.exe", "C:\\Games\\Vantor\\"},  // no base: the directory stays
      {'O', "C:\\Games\\Vantor\\readme.txt", "C:\\Games\\Vantor\\"},
  };
  // Asserted so the loop below never indexes past the started list.
  ASSERT_EQ(fakes.processes.started.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fakes.processes.started[i].how, expected[i].how) << i;
    EXPECT_EQ(fakes.processes.started[i].path, expected[i].path) << i;
    EXPECT_EQ(fakes.processes.started[i].workingDirectory, expected[i].workingDirectory) << i;
  }
}

TEST_F(FinishingActionsTest, LanguageSuffixPrefersTheTranslatedFile) {
  // A real temporary directory, since whether the translated file exists is checked on disk.
  setup->installDir = temp.Path();
  // "%L" is replaced by langSuffix when the file name is built.
  setup->finishingActions = {"O:+|D|readme%L.txt|Readme"};
  setup->Integration().actionStates[0] = 1;
  const std::string dir = setup->installDir + "\\";
  struct Case {
    const char* suffix;
    std::vector<const char*> files;
    std::string opened;
  };
  // The translated name wins when it exists; when only the plain file exists that is used; with
  // neither, the translated name is still started; an empty suffix gives the plain name.
  const Case cases[] = {
      {".german", {"readme.german.txt", "readme.txt"}, "readme.german.txt"},
      {".german", {"readme.txt"}, "readme.txt"},
      {".german", {}, "readme.german.txt"},
      {"", {}, "readme.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    setup->run.langSuffix = c.suffix;
    // Both files are removed each round so files written by the previous case do not change this
    // one's choice.
    FileOps::RemoveFile(temp.File("readme.german.txt"));
    FileOps::RemoveFile(temp.File("readme.txt"));
    for (const char* file : c.files) temp.Write(file, "x");
    // The list is cleared because RunFinishingActions runs once per case on the same fakes.
    fakes.processes.started.clear();
    setup->Integration().RunFinishingActions();
    ASSERT_EQ(fakes.processes.started.size(), 1u);
    EXPECT_EQ(fakes.processes.started[0].path, dir + c.opened);
  }
}

// The first start fails, yet the second action is still started and no message box appears.
TEST_F(FinishingActionsTest, AnActionThatDoesNotStartIsSkippedQuietly) {
  setup->installDir = "C:\\G";
  setup->finishingActions = {"E:+|D|missing.exe|A", "O:+|D|readme.txt|B"};
  setup->Integration().actionStates[0] = setup->Integration().actionStates[1] = 1;
  fakes.processes.failing = {"C:\\G\\missing.exe"};
  setup->Integration().RunFinishingActions();
  ASSERT_EQ(fakes.processes.started.size(), 1u);
  EXPECT_EQ(fakes.processes.started[0].path, "C:\\G\\readme.txt");
  EXPECT_TRUE(fakes.messageBoxes.shown.empty());
}
