// The copy page's tick: steps one at a time, progress and names read once
// per tick, one slide per tick, the sound, Finish at the result.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "PagesFixture.h"
#include "support/setup/GatedCopier.h"
#include "Os/FileOps.h"
#include "Setup/Pages/CopyPage.h"
#include "Ui/Headless/HeadlessViews.h"
#include "Ui/Headless/HeadlessWindows.h"

class CopyPageTest : public PagesFixture {
 protected:
  // A worker that is "copying": step 11 stays while the tick shows progress.
  // The gate holds one file; a file of other names takes its place. Bytes
  // only grow, as a copy's do.
  void Copying(int64_t bytes, const std::string& source, const std::string& destination) {
    const CopyScheduler::Progress now = setup->Copies().ReadProgress();
    const bool held = copier.Entered() > copier.Finished();
    if (held && (now.sourceName != source || now.destinationName != destination)) {
      ASSERT_TRUE(copier.ReleaseOne());
    }
    if (!held || now.sourceName != source || now.destinationName != destination) {
      const int entered = copier.Entered();
      ASSERT_TRUE(setup->Copies().Hand(GatedJob(source, destination)));
      ASSERT_TRUE(copier.WaitEntered(entered + 1));
    }
    const int64_t more = bytes - setup->Copies().BytesDone();
    ASSERT_GE(more, 0) << "a copy's bytes only grow";
    if (more > 0) {
      ASSERT_TRUE(copier.Advance(more));
    }
  }
  // The held file ends; failure: its error, "" for none.
  void CopyEnds(const std::string& failure = std::string()) {
    copier.Open(failure);
    ASSERT_TRUE(setup->Copies().WaitForIdle(std::chrono::milliseconds(30000)));
  }
  GatedCopier copier;
  void AddPicture(int32_t threshold, bool hasBitmap) {
    auto picture = std::make_unique<CPictureItem>();
    picture->threshold = threshold;
    picture->bitmap =
        hasBitmap ? reinterpret_cast<BitmapHandle>(0x100 + setup->pictures.size()) : nullptr;
    setup->pictures.push_back(std::move(picture));
  }
  // Steps 10 and the first 11 (which leaves the fake worker busy).
  void StartCopyPage() {
    page().Init();
    ASSERT_EQ(page().Tick(), CopyPageLogic::TickOutcome::Stepped);  // 10 -> 11
  }
  void TearDown() override {
    logic.reset();
    // The gated file ends and the workers are joined before the copier goes.
    copier.Open();
    setup->Copies().Stop();
    for (auto& picture : setup->pictures) picture->bitmap = nullptr;
    PagesFixture::TearDown();
  }

  void SetUp() override {
    PagesFixture::SetUp();
    logic = std::make_unique<CopyPageLogic>(*setup, view);
    setup->Copies().UseCopier(copier);
  }

  MemoryDialog dialog = MemoryTemplates::CopyPage();
  HeadlessCopyView view{dialog};
  std::unique_ptr<CopyPageLogic> logic;
  CopyPageLogic& page() { return *logic; }
};

TEST_F(CopyPageTest, InitEmptiesTheBarAndNamesSetsStepTenAndStartsTheTimer) {
  ASSERT_EQ(setup->CurrentStep(), STEP_CHECKS);
  page().Init();
  EXPECT_EQ(view.progress, std::vector<int>{0});
  EXPECT_EQ(dialog.ControlText(ControlId::kCopySource), "");
  EXPECT_EQ(dialog.ControlText(ControlId::kCopyDestination), "");
  EXPECT_EQ(setup->CurrentStep(), STEP_COPY_BEGIN);
  EXPECT_TRUE(view.timerRunning);
  EXPECT_EQ(page().NextPicture(), 0u);
  // The copy begins when the page is idle, not a timer period later.
  EXPECT_EQ(view.continues, 1);
}

TEST_F(CopyPageTest, SoundFromTheSupportFilesElseBesideThePackageElseSilence) {
  setup->Package().sourceDir = temp.Path() + kSep;
  page().Init();
  EXPECT_TRUE(view.sounds.empty());
  page().OnDestroy();
  EXPECT_EQ(view.soundStops, 0);
  temp.Write("data/setup.wav", "RIFF");
  page().Init();
  EXPECT_EQ(view.sounds, std::vector<std::string>{setup->Package().sourceDir + "data\\setup.wav"});
  const std::string support = setup->Package().SupportFolder() + "\\data\\setup.wav";
  FileOps::MakeDirectory(setup->Package().SupportFolder());
  FileOps::MakeDirectory(setup->Package().SupportFolder() + "\\data");
  std::ofstream(FileOps::NativePath(support)) << "RIFF";
  view.sounds.clear();
  page().Init();
  ASSERT_EQ(view.sounds.size(), 1u);
  EXPECT_EQ(view.sounds[0], support);
  page().OnDestroy();
  EXPECT_EQ(view.soundStops, 1);
  EXPECT_FALSE(view.timerRunning);
}

TEST_F(CopyPageTest, ProgressIsAPercentageOfTheTotalKeptWithinTheBar) {
  setup->totalSize = 1000;
  Copying(0, "a", "b");
  StartCopyPage();
  struct Case {
    int64_t bytes;
    int percent;
  };
  const Case cases[] = {{0, 0}, {5, 0}, {500, 50}, {999, 99}, {1000, 100}, {5000, 100}};
  for (const Case& c : cases) {
    Copying(c.bytes, "a", "b");
    EXPECT_EQ(page().Tick(), CopyPageLogic::TickOutcome::Stepped);
    EXPECT_EQ(view.progress.back(), c.percent) << c.bytes;
  }
}

TEST_F(CopyPageTest, ProgressOfProductsPast32BitsKeepsItsPercentages) {
  struct Case {
    int64_t total, bytes;
    int percent;
  } cases[] = {
      // In the order of the bytes: a copy's count only grows.
      {107374182400ll, 1073741824ll, 1},    {2147483648ll, 1073741824ll, 50},
      {2147483648ll, 2147483647ll, 99},     {4294967297ll, 2147483649ll, 50},
      {4294967296ll, 4294967295ll, 99},     {4294967296ll, 4294967296ll, 100},
      {4294967297ll, 4294967296ll, 99},     {107374182400ll, 4294967296ll, 4},
      {107374182400ll, 106300440576ll, 99},
  };
  Copying(0, "a", "b");
  StartCopyPage();
  for (const Case& c : cases) {
    setup->totalSize = c.total;
    Copying(c.bytes, "a", "b");
    page().Tick();
    EXPECT_EQ(view.progress.back(), c.percent) << c.bytes << " of " << c.total;
  }
}

TEST_F(CopyPageTest, NamesAreSetOnlyWhenTheyChange) {
  setup->totalSize = 100;
  Copying(0, "Levels\\units.pak.gz", "C:\\Games\\Vantor\\Levels\\units.pak");
  StartCopyPage();
  const size_t setsAfterFirst = dialog.TextSetCount();
  EXPECT_EQ(dialog.ControlText(ControlId::kCopySource), " Levels\\units.pak.gz");
  EXPECT_EQ(dialog.ControlText(ControlId::kCopyDestination),
            " C:\\Games\\Vantor\\Levels\\units.pak");
  page().Tick();
  page().Tick();
  EXPECT_EQ(dialog.TextSetCount(), setsAfterFirst);
  Copying(10, "Levels\\maps.pak", "C:\\Games\\Vantor\\Levels\\units.pak");
  page().Tick();
  EXPECT_EQ(dialog.TextSetCount(), setsAfterFirst + 1);  // only the source changed
  EXPECT_EQ(dialog.ControlText(ControlId::kCopySource), " Levels\\maps.pak");
}

TEST_F(CopyPageTest, OneSlidePerTickOncePastItsThresholdPicturesWithoutBitmapSkipped) {
  setup->totalSize = 1000;
  AddPicture(0, true);
  AddPicture(100, false);
  AddPicture(200, true);
  AddPicture(900, true);
  Copying(0, "a", "b");
  StartCopyPage();  // the first picture's threshold is 0: shown on the first tick of step 11
  EXPECT_EQ(view.slides.size(), 1u);
  EXPECT_EQ(page().NextPicture(), 1u);
  page().Tick();  // 0 bytes: the second picture waits
  EXPECT_EQ(page().NextPicture(), 1u);
  Copying(500, "a", "b");  // past two thresholds at once: one picture per tick
  page().Tick();
  EXPECT_EQ(page().NextPicture(), 2u);
  EXPECT_EQ(view.slides.size(), 1u);  // the second had no bitmap
  page().Tick();
  EXPECT_EQ(page().NextPicture(), 3u);
  EXPECT_EQ(view.slides.size(), 2u);
  page().Tick();
  EXPECT_EQ(page().NextPicture(), 3u);
  EXPECT_EQ(view.slides.back(), setup->pictures[2]->bitmap);
}

TEST_F(CopyPageTest, StepsThatNeedNoWorkerAskToContinueAtOnce) {
  Copying(0, "a", "b");
  page().Init();
  const int atInit = view.continues;  // the first step's
  page().Tick();                      // 10 -> 11, the worker is busy: it will say when it is done
  EXPECT_EQ(view.continues, atInit);
  CopyEnds();
  page().WorkerFinished();  // 11 -> 12: no worker to wait for
  EXPECT_EQ(setup->CurrentStep(), STEP_COPY_END);
  EXPECT_EQ(view.continues, atInit + 1);
  page().WorkerFinished();
  EXPECT_EQ(view.continues, atInit + 2);
}

TEST_F(CopyPageTest, RunsOneStepPerTickAndFinishesAtTheResult) {
  page().Init();
  std::vector<int32_t> steps;
  CopyPageLogic::TickOutcome outcome;
  while ((outcome = page().Tick()) == CopyPageLogic::TickOutcome::Stepped)
    steps.push_back(setup->CurrentStep());
  EXPECT_EQ(outcome, CopyPageLogic::TickOutcome::Finished);
  EXPECT_EQ(steps, (std::vector<int32_t>{STEP_COPY, STEP_COPY_END, STEP_DIRECTX, STEP_OPENAL,
                                         STEP_SHORTCUTS, STEP_REGISTRY, STEP_GAME_EXPLORER,
                                         STEP_WRITE_LOGS}));
  EXPECT_EQ(setup->CurrentStep(), STEP_RESULT);
  EXPECT_TRUE(view.finished);
  EXPECT_FALSE(view.timerRunning);
  EXPECT_EQ(page().Tick(), CopyPageLogic::TickOutcome::Skipped);  // a late tick does nothing
}

TEST_F(CopyPageTest, AWorkerErrorFinishesTheWizardInTheSameTick) {
  Copying(0, "a", "b");
  StartCopyPage();
  CopyEnds("CRC error");
  EXPECT_EQ(page().Tick(), CopyPageLogic::TickOutcome::Finished);
  EXPECT_EQ(setup->result, RESULT_ERROR);
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].text, "CRC error");
  EXPECT_TRUE(view.finished);
}

TEST_F(CopyPageTest, HeadlessWizardReturnsTrueWithTheErrorAlreadySet) {
  auto item = std::make_unique<CSetupFileItem>();
  item->source = "missing.dat";
  item->destination = "missing.dat";
  setup->fileQueue.push_back(std::move(item));
  setup->installDir = temp.Path();
  texts.texts["SETUP_STR_ERR_FILE_NOT_FOUND"] = "File not found:\\n%1";
  HeadlessWindows headless;
  EXPECT_TRUE(headless.RunWizard(*setup));
  EXPECT_EQ(setup->result, RESULT_ERROR);
  EXPECT_EQ(setup->CurrentStep(), STEP_RESULT);
}

TEST_F(CopyPageTest, TheWorkersWordRunsAStepButLeavesTheDisplayToTheTimer) {
  setup->totalSize = 100;
  AddPicture(0, true);
  Copying(0, "a", "b");
  page().Init();
  EXPECT_EQ(page().WorkerFinished(), CopyPageLogic::TickOutcome::Stepped);  // 10 -> 11
  EXPECT_EQ(setup->CurrentStep(), STEP_COPY);
  Copying(50, "a", "b");
  EXPECT_EQ(page().WorkerFinished(), CopyPageLogic::TickOutcome::Stepped);  // the worker is busy
  EXPECT_EQ(view.progress, std::vector<int>{0});  // only the initial empty bar
  EXPECT_EQ(page().NextPicture(), 0u);
  EXPECT_EQ(page().Tick(), CopyPageLogic::TickOutcome::Stepped);
  EXPECT_EQ(view.progress.back(), 50);
  EXPECT_EQ(page().NextPicture(), 1u);
  {
    CopyPageLogic::TickHold question(page());
    EXPECT_EQ(page().WorkerFinished(), CopyPageLogic::TickOutcome::Skipped);
  }
}
