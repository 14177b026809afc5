/*
 * Drives the numbered setup steps one at a time and checks where each leads, what result it
 * records and which message boxes it shows. RunStep(n) runs a single step and returns the next
 * step number, and Step() advances from CurrentStep and returns false once STEP_END is reached.
 * The result field keeps its value between calls, so tests that run a step twice reset it.
 * LoadSetup is checked for where it takes the script, source folder, language and DirectX library
 * from. Copy tests hand a GatedCopier job to the worker thread: the job blocks until the test
 * opens its gate, and WaitForIdle waits until the worker is done.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Os/FileOps.h"
#include "support/setup/GatedCopier.h"
#include "support/setup/PackageBytes.h"
#include "support/setup/SetupFixture.h"

namespace {
constexpr uint64_t kMiB = 1024 * 1024;
// Message box type these tests expect for a question; error boxes in these tests are checked
// against 0x10.
constexpr unsigned kQuestion = 0x24;
}  // namespace

using StepsTest = SetupFixture;

// Numbers with no step behind them lead straight to STEP_RESULT and show no message.
TEST_F(StepsTest, UnknownAndReservedStepNumbersGoToTheResultStep) {
  for (int32_t n : {7, 2, 99, 101, 998, 1000, 5000}) {
    EXPECT_EQ(setup->RunStep(n), STEP_RESULT) << n;
  }
  EXPECT_TRUE(fakes.messageBoxes.shown.empty());
}

// BeginCopy makes STEP_COPY_BEGIN current. Each successful Step appends the new current step, and
// the last push adds STEP_END, reached when Step returns false. With nothing to copy, each later
// step runs once in the listed order and the result stays RESULT_OK.
TEST_F(StepsTest, StepIsFalseOnlyWhenTheEndIsReached) {
  // An empty product from the copy's first step: every step once, in order.
  setup->Steps().BeginCopy();
  std::vector<int32_t> visited{setup->CurrentStep()};
  while (setup->Step()) visited.push_back(setup->CurrentStep());
  visited.push_back(setup->CurrentStep());
  EXPECT_EQ(visited,
            (std::vector<int32_t>{STEP_COPY_BEGIN, STEP_COPY, STEP_COPY_END, STEP_DIRECTX,
                                  STEP_OPENAL, STEP_SHORTCUTS, STEP_REGISTRY, STEP_GAME_EXPLORER,
                                  STEP_WRITE_LOGS, STEP_RESULT, STEP_END}));
  EXPECT_EQ(setup->result, RESULT_OK);
}

// In repair mode the copy's end leads to STEP_REPAIR_DONE and then the result, so DirectX, OpenAL,
// shortcuts, registry, Game Explorer and log writing are all skipped.
TEST_F(StepsTest, ARepairCopiesAndTouchesNothingElse) {
  setup->run.mode = RunMode::Repair;
  setup->Steps().BeginCopy();
  std::vector<int32_t> visited{setup->CurrentStep()};
  while (setup->Step()) visited.push_back(setup->CurrentStep());
  visited.push_back(setup->CurrentStep());
  EXPECT_EQ(visited, (std::vector<int32_t>{STEP_COPY_BEGIN, STEP_COPY, STEP_COPY_END,
                                           STEP_REPAIR_DONE, STEP_RESULT, STEP_END}));
  EXPECT_EQ(setup->result, RESULT_OK);
}

// A finished 77-byte copy first leaves BytesDone at 77. Running the chain, which starts at
// STEP_COPY_BEGIN, brings it back to 0, and each step must return exactly the next one listed.
TEST_F(StepsTest, SystemIntegrationStepsRunInOrder) {
  const std::pair<int32_t, int32_t> chain[] = {
      {STEP_COPY_BEGIN, STEP_COPY},        {STEP_COPY, STEP_COPY_END},
      {STEP_COPY_END, STEP_DIRECTX},       {STEP_DIRECTX, STEP_OPENAL},
      {STEP_OPENAL, STEP_SHORTCUTS},       {STEP_SHORTCUTS, STEP_REGISTRY},
      {STEP_REGISTRY, STEP_GAME_EXPLORER}, {STEP_GAME_EXPLORER, STEP_WRITE_LOGS},
      {STEP_WRITE_LOGS, STEP_RESULT},
  };
  // Bytes of an earlier copy: the new copy's bar starts from nothing.
  GatedCopier copier;
  copier.bytesPerFile = 77;
  copier.Open();
  setup->Copies().UseCopier(copier);
  ASSERT_TRUE(setup->Copies().Hand(GatedJob("a", "b")));
  ASSERT_TRUE(WaitForIdle());
  ASSERT_EQ(setup->Copies().BytesDone(), 77);
  for (const auto& [from, to] : chain) EXPECT_EQ(setup->RunStep(from), to) << from;
  EXPECT_EQ(setup->Copies().BytesDone(), 0);
}

// A failed access check ends the run with RESULT_ERROR and a single error box, before any memory
// question or script read.
TEST_F(StepsTest, NoAccessStopsBeforeAnythingElse) {
  fakes.access.answer = false;
  EXPECT_EQ(setup->RunStep(STEP_CHECKS), STEP_RESULT);
  EXPECT_EQ(setup->result, RESULT_ERROR);
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].text, "no access");
  EXPECT_EQ(fakes.messageBoxes.shown[0].type, 0x10u);
}

// Memory the fake reports, and whether the low-memory question should appear.
struct MemoryCase {
  uint64_t bytes;
  bool asks;
};

class MemoryQuestionTest : public SetupFixture, public ::testing::WithParamInterface<MemoryCase> {};

// Memory is counted in whole MiB rounded up, and the question appears below 64. So 63 MiB asks,
// while 63 MiB + 1 byte and 63.5 MiB both round up to 64 and do not. Answering No cancels with
// RESULT_CANCELUSER. Without the question the step goes on to read the script, which is missing,
// so it also ends at STEP_RESULT, with RESULT_INTERERR.
TEST_P(MemoryQuestionTest, AsksOnlyBelow64MiBRoundedUp) {
  fakes.system.memory = GetParam().bytes;
  fakes.messageBoxes.answers = {kIdNo};
  setup->run.appName = "Vantor";
  const int32_t next = setup->RunStep(STEP_CHECKS);
  const bool asked =
      !fakes.messageBoxes.shown.empty() && fakes.messageBoxes.shown[0].type == kQuestion;
  EXPECT_EQ(asked, GetParam().asks);
  EXPECT_EQ(next, STEP_RESULT);
  if (GetParam().asks) {
    EXPECT_EQ(fakes.messageBoxes.shown[0].text, "Not enough space to install Vantor.");
    EXPECT_EQ(setup->result, RESULT_CANCELUSER);
  } else {
    // Went on to read the script, which is missing here.
    EXPECT_EQ(setup->result, RESULT_INTERERR);
  }
}

INSTANTIATE_TEST_SUITE_P(Rounding, MemoryQuestionTest,
                         ::testing::Values(MemoryCase{64 * kMiB, false},
                                           MemoryCase{63 * kMiB + kMiB / 2, false},
                                           MemoryCase{63 * kMiB, true},
                                           MemoryCase{63 * kMiB + 1, false},
                                           MemoryCase{16 * kMiB, true}));

// Answering Yes goes on, and with the script in the resources the checks lead to STEP_WIZARD with
// RESULT_OK.
TEST_F(StepsTest, MemoryQuestionAnsweredYesGoesOn) {
  fakes.system.memory = 32 * kMiB;
  fakes.messageBoxes.answers = {kIdYes};
  fakes.resources.Add("SETUP.DAT", "A:Vantor\r\nL:100\r\n");
  EXPECT_EQ(setup->RunStep(STEP_CHECKS), STEP_WIZARD);
  EXPECT_EQ(setup->result, RESULT_OK);
}

// With no script anywhere, the error box names the source folder, temp.Path() here, plus
// \setup.dat. The wait begins and ends still match on this failure path.
TEST_F(StepsTest, MissingScriptIsAReadErrorWithItsPath) {
  EXPECT_EQ(setup->RunStep(STEP_CHECKS), STEP_RESULT);
  EXPECT_EQ(setup->result, RESULT_INTERERR);
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].text, "File read error:\n" + temp.Path() + "\\setup.dat");
  EXPECT_EQ(fakes.messageBoxes.shown[0].type, 0x10u);
  EXPECT_EQ(fakes.messageBoxes.waitBegins, fakes.messageBoxes.waitEnds);
}

// An existing key matching the default registryKey raises a question: No cancels with
// RESULT_CANCELUSER, and Yes goes on to the wizard.
TEST_F(StepsTest, AlreadyInstalledQuestion) {
  fakes.resources.Add("SETUP.DAT", "L:100\r\n");
  fakes.registry.AddKey(RegistryRoot::LocalMachine, "Software\\Larkspire");
  fakes.messageBoxes.answers = {kIdNo};
  EXPECT_EQ(setup->RunStep(STEP_CHECKS), STEP_RESULT);
  EXPECT_EQ(setup->result, RESULT_CANCELUSER);
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].type, kQuestion);

  fakes.messageBoxes.answers = {kIdYes};
  // result still holds the earlier cancel, so it is set back to OK before the second run.
  setup->result = RESULT_OK;
  EXPECT_EQ(setup->RunStep(STEP_CHECKS), STEP_WIZARD);
  EXPECT_EQ(setup->result, RESULT_OK);
}

// Though setup is started from Downloads, the source is the module's own folder with a trailing
// backslash, and the volume folder and script path follow from it. Language 0x0407 gives the
// .german suffix. The DirectX library is loaded from the copy unpacked into the support folder,
// its version and revision are stored, and installDirectX is true, all inside one wait. A second
// LoadSetup with DirectX unavailable stores 0 for both.
TEST_F(StepsTest, LoadSetupSetsDirectoriesLanguageAndDirectXVersion) {
  fakes.system.language = 0x0407;
  // Started elsewhere: the package's own folder is the source.
  fakes.system.currentDirectory = "C:\\Users\\Player\\Downloads";
  fakes.system.modulePath = temp.Path() + "\\setup.exe";
  fakes.resources.Add("SETUP.DAT", "L:100\r\n");
  fakes.resources.Add("DIRECTX_INSTALLER", BankBytes({{"DirectX\\dsetup.dll", "MZ"}}));
  fakes.directx.version = 0x40009;
  fakes.directx.revision = 0x904;
  ASSERT_TRUE(setup->LoadSetup());
  EXPECT_EQ(setup->Package().sourceDir, temp.Path() + "\\");
  EXPECT_EQ(setup->Package().volumeDir, setup->Package().sourceDir);
  EXPECT_EQ(setup->Package().scriptPath, setup->Package().sourceDir + "setup.dat");
  EXPECT_EQ(setup->run.langSuffix, ".german");
  ASSERT_EQ(fakes.directx.libraryPaths.size(), 1u);
  EXPECT_EQ(fakes.directx.libraryPaths[0],
            setup->Package().SupportFolder() + "\\DirectX\\dsetup.dll");
  EXPECT_EQ(setup->Integration().dxVersion, 0x40009u);
  EXPECT_EQ(setup->Integration().dxRevision, 0x904u);
  EXPECT_TRUE(setup->Integration().installDirectX);
  EXPECT_EQ(fakes.messageBoxes.waitBegins, 1);
  EXPECT_EQ(fakes.messageBoxes.waitEnds, 1);

  fakes.directx.available = false;
  ASSERT_TRUE(setup->LoadSetup());
  EXPECT_EQ(setup->Integration().dxVersion, 0u);
  EXPECT_EQ(setup->Integration().dxRevision, 0u);
}

// Beside a package that carries its script (a downloads folder) anything
// can lie: its DirectX library is its own copy or none, and it is touched
// only when the script asks for DirectX and the page shows the version. A
// loose disc layout reads its "DirectX" folder as it always has.
TEST_F(StepsTest, TheDirectXVersionIsReadOnlyFromThePackagesOwnCopyWhenThePageShowsIt) {
  // Each case builds its own fakes and temporary folder, so resources and files from one case
  // cannot reach the next. A dsetup.dll planted beside the package is never loaded when the script
  // is carried. The package's own copy is loaded only in dialog mode with a bank present. The file
  // beside the package is loaded only when the script comes from setup.dat in the folder.
  struct Case {
    const char* label;
    const char* script;  // nullptr: the installer carries no script
    bool ownCopy;
    const char* loaded;  // "": no library loaded; "own" or "beside"
  };
  const Case cases[] = {
      {"carried, dialog, own copy", "L:100\r\n", true, "own"},
      {"carried, dialog, none of its own", "L:100\r\n", false, ""},
      {"carried, no DirectX", "L:100\r\nQ:directx:no\r\n", true, ""},
      {"carried, no DirectX, none of its own", "L:100\r\nQ:directx:no\r\n", false, ""},
      {"carried, silent: no page shows it", "L:100\r\nQ:directx:silent\r\n", true, ""},
      {"loose disc layout", nullptr, false, "beside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeServices fresh;
    TempDir dir;
    fresh.system.currentDirectory = dir.Path();
    fresh.system.tempPath = dir.Path() + kSep;
    fresh.system.modulePath = dir.Path() + "\\setup.exe";
    // What a downloads folder may hold beside the package.
    dir.Write("DirectX/dsetup.dll", "planted");
    if (c.script)
      fresh.resources.Add("SETUP.DAT", c.script);
    else
      dir.Write("setup.dat", "L:100\r\n");
    if (c.ownCopy)
      fresh.resources.Add("DIRECTX_INSTALLER", BankBytes({{"DirectX\\dsetup.dll", "MZ"}}));
    CSetupObject object(fresh.Services(), &ui);
    ASSERT_TRUE(object.LoadSetup());
    const std::string own = object.Package().SupportFolder() + "\\DirectX\\dsetup.dll";
    const std::string loaded = c.loaded;
    const std::vector<std::string> expected =
        loaded == "own" ? std::vector<std::string>{own}
        : loaded == "beside"
            ? std::vector<std::string>{object.Package().sourceDir + "DirectX\\dsetup.dll"}
            : std::vector<std::string>{};
    EXPECT_EQ(fresh.directx.libraryPaths, expected);
    // The bank is unpacked only for the version it gives (its names are
    // kept in lower case).
    EXPECT_EQ(!FileOps::FindIgnoringCase(own).empty(), loaded == "own");
    // Removes the unpacked support folder of this case.
    object.Package().RemoveTree(object.Package().SupportFolder(), true);
  }
}

// A setup.dat beside the package (or in the folder it was started from) is
// not the publisher's: the package's own script wins. Only an installer that
// carries none reads the file, from the current folder (a disc's root).
TEST_F(StepsTest, ThePackagesScriptWinsOverAFileBesideIt) {
  // A script file lies in both the current and the module folder, and another is in the resources;
  // the resource's lines are the ones loaded.
  temp.Write("setup.dat", "A:FromFile\r\nL:1\r\n");
  fakes.system.currentDirectory = temp.Path();
  fakes.system.modulePath = temp.Path() + "\\setup.exe";
  fakes.resources.Add("SETUP.DAT", "A:FromResource\r\nL:1\r\n");
  ASSERT_TRUE(setup->LoadSetup());
  ASSERT_EQ(setup->scriptLines.size(), 2u);
  EXPECT_EQ(setup->scriptLines[0], "A:FromResource");
}

// With no resource script, setup.dat is read from the current folder, and that folder becomes the
// source.
TEST_F(StepsTest, AScriptFileIsReadWhenTheInstallerCarriesNone) {
  temp.Write("setup.dat", "A:FromFile\r\nL:1\r\n");
  fakes.system.currentDirectory = temp.Path();
  ASSERT_TRUE(setup->LoadSetup());
  EXPECT_EQ(setup->Package().sourceDir, temp.Path() + "\\");
  ASSERT_EQ(setup->scriptLines.size(), 2u);
  EXPECT_EQ(setup->scriptLines[0], "A:FromFile");
}

// A package named on the command line, relative to the current folder: its
// folder is the source.
TEST_F(StepsTest, APackageNamedOnTheCommandLineIsReadFromItsFolder) {
  // An absolute name gives its own folder, and a relative one is joined to the current folder
  // C:\Start. A bare name gives the current folder, and a forward-slash path keeps its folder with
  // a backslash appended.
  fakes.system.currentDirectory = "C:\\Start";
  fakes.resources.Add("SETUP.DAT", "L:1\r\n");
  const struct {
    const char* named;
    const char* source;
  } cases[] = {
      {"D:\\Games\\pkg\\setup.exe", "D:\\Games\\pkg\\"},
      {"pkg\\setup.exe", "C:\\Start\\pkg\\"},
      {"setup.exe", "C:\\Start\\"},
      {"/media/disc/setup.exe", "/media/disc\\"},
  };
  for (const auto& c : cases) {
    setup->Package().commandLineModule = c.named;
    EXPECT_EQ(setup->Package().SourceFolder(), c.source) << c.named;
  }
}

// A cancelled wizard ends with RESULT_CANCELUSER, yet the support files are already extracted. A
// finished wizard also leads to STEP_RESULT, keeping RESULT_OK. The result is reset between the
// runs because the cancel left its value.
TEST_F(StepsTest, WizardCancelledOrFinished) {
  ui.wizardFinishes = false;
  EXPECT_EQ(setup->RunStep(STEP_WIZARD), STEP_RESULT);
  EXPECT_EQ(setup->result, RESULT_CANCELUSER);
  EXPECT_TRUE(setup->Package().SupportFilesExtracted());

  setup->result = RESULT_OK;
  ui.wizardFinishes = true;
  EXPECT_EQ(setup->RunStep(STEP_WIZARD), STEP_RESULT);
  EXPECT_EQ(setup->result, RESULT_OK);
  EXPECT_EQ(ui.wizardRuns, 2);
}

// Mode 0 is the dialog, 1 silent and 2 no, as the case comments say. DirectXWanted follows the
// mode and the choice, and the DirectX step always goes on to STEP_OPENAL whatever it decides.
TEST_F(StepsTest, DirectXStepFollowsModeAndChoice) {
  const struct {
    int mode;
    int chosen;
    bool installs;
  } cases[] = {
      {0, 1, true},  {0, 0, false},  // dialog: the user's choice
      {1, 1, true},  {1, 0, true},   // silent: always
      {2, 1, false}, {2, 0, false},  // no: never
  };
  for (const auto& c : cases) {
    setup->directxMode = static_cast<DirectXMode>(c.mode);
    setup->Integration().installDirectX = c.chosen;
    EXPECT_EQ(setup->Integration().DirectXWanted(), c.installs)
        << "mode " << c.mode << ", chosen " << c.chosen;
    EXPECT_EQ(setup->RunStep(STEP_DIRECTX), STEP_OPENAL);
  }
}

// While the gated job blocks, STEP_COPY returns itself so that it runs again later. Opening the
// gate with an error text finishes the job with that error. The next STEP_COPY then ends the run
// with RESULT_ERROR and one error box showing the text.
TEST_F(StepsTest, CopyStepWaitsForTheWorkerAndReportsItsError) {
  GatedCopier copier;
  setup->Copies().UseCopier(copier);
  ASSERT_TRUE(setup->Copies().Hand(GatedJob("a", "b")));
  ASSERT_TRUE(copier.WaitEntered(1));
  EXPECT_EQ(setup->RunStep(STEP_COPY), STEP_COPY);
  copier.Open("Cannot write file.");
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(setup->RunStep(STEP_COPY), STEP_RESULT);
  EXPECT_EQ(setup->result, RESULT_ERROR);
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].text, "Cannot write file.");
  EXPECT_EQ(fakes.messageBoxes.shown[0].type, 0x10u);
  // The text stays until the next file starts.
  std::string again;
  EXPECT_TRUE(setup->Copies().TakeError(again));
  EXPECT_EQ(again, "Cannot write file.");
}

// While the job waits at the gate, the worker is busy and has no error. Stop reaches the blocked
// job, which counts one stop, and joins the worker, so none run afterwards. A second Stop with
// nothing running simply returns.
TEST_F(StepsTest, StopWorkerAsksTheWorkerToStopAndJoinsIt) {
  GatedCopier copier;
  setup->Copies().UseCopier(copier);
  ASSERT_TRUE(setup->Copies().Hand(GatedJob("a", "b")));
  ASSERT_TRUE(copier.WaitEntered(1));
  EXPECT_TRUE(setup->IsWorkerBusy());
  std::string text;
  EXPECT_FALSE(setup->Copies().TakeError(text));
  setup->Copies().Stop();
  EXPECT_EQ(copier.Stopped(), 1) << "the file saw the stop, not an open gate";
  EXPECT_FALSE(setup->Copies().WorkersRunning());
  EXPECT_FALSE(setup->IsWorkerBusy());
  setup->Copies().Stop();  // nothing left to stop
}

// The copier is declared before the setup object is reset, so it is still alive when the
// destructor stops the worker. The job then finishes once, having seen the stop.
TEST_F(StepsTest, DestructionStopsTheWorkerFirst) {
  GatedCopier copier;  // outlives the setup object, as the package does
  setup->Copies().UseCopier(copier);
  ASSERT_TRUE(setup->Copies().Hand(GatedJob("a", "b")));
  ASSERT_TRUE(copier.WaitEntered(1));
  setup.reset();
  EXPECT_EQ(copier.Finished(), 1);
  EXPECT_EQ(copier.Stopped(), 1);
}

// The script gives appName Vantor, and the fake holds the product:Vantor lock elsewhere. LoadSetup
// therefore fails with RESULT_ERROR and a message naming the product, and the journal file is left
// in place.
TEST_F(StepsTest, AnotherRunOfTheProductStopsThisOneAndKeepsItsJournal) {
  temp.Write("setup.dat", "A:Vantor\r\nL:1\r\n");
  // The other run's journal is not a killed run's: it must not be undone.
  std::string folder;
  ASSERT_TRUE(fakes.system.PrivateStateFolder(folder));
  const std::string journal = folder + kSep + "Vantor.journal";
  std::FILE* file = FileOps::OpenFile(journal, "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("setup-journal 2\nproduct\tVantor\n", file);
  std::fclose(file);
  fakes.runLocks.heldElsewhere.insert("product:Vantor");
  EXPECT_FALSE(setup->LoadSetup());
  EXPECT_EQ(setup->result, RESULT_ERROR);
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_NE(fakes.messageBoxes.shown[0].text.find("Another installation is running: Vantor"),
            std::string::npos);
  EXPECT_TRUE(FileOps::FileExists(journal));
}

// The destination lock is keyed by "destination:" and the install folder without its trailing
// separator. With that lock held elsewhere, StartCopy fails and shows one message before creating
// any folder.
TEST_F(StepsTest, AnotherRunIntoTheSameFolderStopsTheCopy) {
  setup->installDir = temp.Path() + kSep + "Games" + kSep + "Vantor" + kSep;
  setup->Package().sourceDir = temp.Path() + kSep;
  temp.Write("a.bin", "x");
  fakes.runLocks.heldElsewhere.insert("destination:" + temp.Path() + kSep + "Games" + kSep +
                                      "Vantor");
  CSetupFileItem item;
  EXPECT_FALSE(setup->StartCopy({}, setup->installDir + "a.bin", "a.bin", std::nullopt, &item));
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_NE(fakes.messageBoxes.shown[0].text.find("Another installation is running"),
            std::string::npos);
  EXPECT_FALSE(FileOps::PathExists(temp.File("Games"))) << "nothing was touched";
}
