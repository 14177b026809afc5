// The wizard's page rules through the logic classes: pages by DirectX mode,
// buttons, Cancel and close, the directory page and the DirectX version.
#include <gtest/gtest.h>

#include "PagesFixture.h"
#include "Setup/Pages/CopyPage.h"
#include "Setup/Pages/DirectXPage.h"
#include "Setup/Pages/DirectoryPage.h"
#include "Setup/Pages/WindowTree.h"
#include "Setup/Pages/WizardSheet.h"
#include "Ui/Headless/HeadlessViews.h"

namespace {
using Pages = std::vector<WizardPage>;
// Short names for the pages, used in the expected page lists below.
const WizardPage A = WizardPage::AllUsers, D = WizardPage::Directory, X = WizardPage::DirectX,
                 C = WizardPage::Copy;
}  // namespace

using WizardSheetTest = PagesFixture;

TEST_F(WizardSheetTest, PagesAndButtonsByDirectXMode) {
  struct Case {
    int mode;
    Pages pages;
    std::vector<WizardButtons> buttons;  // per page: back, next
  };
  // With mode 0 the DirectX page sits between the directory and copy pages; Back is off on the
  // first page and both buttons are off on the copy page.
  const Case cases[] = {
      {0, {A, D, X, C}, {{false, true}, {true, true}, {true, true}, {false, false}}},
      {1, {A, D, C}, {{false, true}, {true, true}, {false, false}}},
      {2, {A, D, C}, {{false, true}, {true, true}, {false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Only the modes 0, 1 and 2 are tried, cast from int.
    setup->directxMode = static_cast<DirectXMode>(c.mode);
    WizardSheetLogic sheet(*setup);
    EXPECT_EQ(sheet.Pages(), c.pages);
    for (size_t i = 0; i < c.buttons.size(); ++i)
      EXPECT_EQ(sheet.ButtonsFor(i), c.buttons[i]) << "page " << i;
    // The copy page is last in every mode, at index size minus one.
    EXPECT_EQ(sheet.PageIndex(WizardPage::Copy), c.pages.size() - 1);
  }
}

TEST_F(WizardSheetTest, CancelAsksOnlyOnTheCopyPage) {
  struct Case {
    size_t page;
    int answer;
    bool closes;
    bool asked;
  };
  // Pages 0 to 2 close at once without asking, even though the queued answer is No; only page 3,
  // the copy page, asks, and only Yes closes it.
  const Case cases[] = {
      {0, kIdNo, true, false}, {1, kIdNo, true, false}, {2, kIdNo, true, false},
      {3, kIdNo, false, true}, {3, kIdYes, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    fakes.messageBoxes.shown.clear();
    // One queued answer per case, consumed by the question if one is asked.
    fakes.messageBoxes.answers = {c.answer};
    WizardSheetLogic sheet(*setup);
    // No copy page logic is passed here; the reentrant test below passes one.
    EXPECT_EQ(sheet.OnCancel(c.page, nullptr), c.closes);
    ASSERT_EQ(fakes.messageBoxes.shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(fakes.messageBoxes.shown[0].text, "Abort setup?");
      EXPECT_EQ(fakes.messageBoxes.shown[0].type, 0x124u);
    }
  }
}

// OnClose takes no page, and it asks once on every call, closing only when the answer is Yes.
TEST_F(WizardSheetTest, CloseBoxAsksOnEveryPage) {
  for (int answer : {kIdNo, kIdYes}) {
    fakes.messageBoxes.shown.clear();
    fakes.messageBoxes.answers = {answer};
    WizardSheetLogic sheet(*setup);
    EXPECT_EQ(sheet.OnClose(nullptr), answer == kIdYes);
    EXPECT_EQ(fakes.messageBoxes.shown.size(), 1u);
  }
}

TEST_F(WizardSheetTest, TicksDuringTheCancelQuestionAreSkipped) {
  ReentrantMessageBoxes boxes;
  // A separate setup object whose message boxes are the reentrant ones, since the fixture's setup
  // answers through the fakes' boxes.
  SetupServices services = fakes.Services();
  services.messageBoxes = &boxes;
  CSetupObject local(services, &ui);
  MemoryDialog page = MemoryTemplates::CopyPage();
  HeadlessCopyView view(page);
  CopyPageLogic copy(local, view);
  copy.Init();
  std::vector<CopyPageLogic::TickOutcome> during;
  // While the Cancel question is open, a tick is fed to the copy page, as a timer would do.
  boxes.whileOpen = [&] { during.push_back(copy.Tick()); };
  WizardSheetLogic sheet(local);
  // The copy page is the last index; the reentrant boxes answer No by default, so Cancel must not
  // close.
  EXPECT_FALSE(sheet.OnCancel(sheet.Pages().size() - 1, &copy));
  EXPECT_EQ(during, std::vector<CopyPageLogic::TickOutcome>{CopyPageLogic::TickOutcome::Skipped});
  EXPECT_EQ(local.CurrentStep(), STEP_COPY_BEGIN);  // no step ran while the user decided
  // Once the question is answered, the hold taken around it is released.
  EXPECT_FALSE(copy.TickBusy());
  // Answered No: the copy goes on with the next tick.
  EXPECT_EQ(copy.Tick(), CopyPageLogic::TickOutcome::Stepped);
  EXPECT_EQ(local.CurrentStep(), STEP_COPY);
}

// Holds nest: releasing the inner one must leave the outer one in force until the outer ends.
TEST_F(WizardSheetTest, AQuestionInsideATickKeepsTheTickHeld) {
  MemoryDialog page = MemoryTemplates::CopyPage();
  HeadlessCopyView view(page);
  CopyPageLogic copy(*setup, view);
  {
    CopyPageLogic::TickHold outer(copy);
    { CopyPageLogic::TickHold inner(copy); }
    EXPECT_TRUE(copy.TickBusy());
    // While a hold is in place a tick does no work and reports Skipped.
    EXPECT_EQ(copy.Tick(), CopyPageLogic::TickOutcome::Skipped);
  }
  EXPECT_FALSE(copy.TickBusy());
}

class DirectoryPageTest : public PagesFixture {
 protected:
  void SetUp() override {
    PagesFixture::SetUp();
    // Only C: and D: exist, so a folder on Q: is refused as having no drive.
    fakes.drives.drives = {{"C:\\", "SYSTEM"}, {"D:\\", "DATA"}};
  }
  // Page and view are shared by every case of a test; each case builds a new logic over them.
  MemoryDialog page = MemoryTemplates::DirectoryPage();
  HeadlessDirectoryView view{page, &fakes.bitmaps};
};

TEST_F(DirectoryPageTest, ShownAndStoredWithoutTheFinalSeparator) {
  struct Case {
    const char* installDir;
    const char* shown;
    const char* stored;
  };
  // In the last case the shown text loses just one trailing backslash, while the stored path also
  // gets an upper-case drive, backslashes only and no doubled separators.
  const Case cases[] = {
      {"C:\\Games\\Vantor\\", "C:\\Games\\Vantor", "C:\\Games\\Vantor"},
      {"C:\\", "C:\\", "C:\\"},
      {"D:\\Spiele\\Vantor", "D:\\Spiele\\Vantor", "D:\\Spiele\\Vantor"},
      {"d:/Spiele//Vantor\\\\", "d:/Spiele//Vantor\\", "D:\\Spiele\\Vantor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installDir);
    setup->installDir = c.installDir;
    DirectoryPageLogic logic(*setup, view);
    logic.Init();
    EXPECT_EQ(view.PathText(), c.shown);
    // Next accepts the shown path and stores it in normalized form without the final separator,
    // except for a drive root such as "C:\".
    EXPECT_TRUE(logic.Next());
    EXPECT_EQ(setup->installDir, c.stored);
  }
}

TEST_F(DirectoryPageTest, AppNameInTheDefaultDirectoryIsExpandedAndStored) {
  setup->installDir = "C:\\Games\\%0\\";
  DirectoryPageLogic logic(*setup, view);
  logic.Init();
  // Applies the texts to the page's windows, so the page title "%0 Setup" also gets the app name.
  LocalizeWindowTree(*setup, page, page.Root());
  EXPECT_EQ(page.Caption(), "Vantor Setup");
  EXPECT_TRUE(logic.Next());
  EXPECT_EQ(setup->installDir, "C:\\Games\\Vantor");
}

TEST_F(DirectoryPageTest, NextRefusesWithAMessage) {
  struct Case {
    std::string typed;
    uint64_t freeBytes;
    bool answers;
    std::string message;         // empty: accepted
    bool folderRefused = false;  // the folder itself, not the room on its drive
  };
  setup->totalSize = 1000000000;
  // NeededSpace(1000000000), the same value the NeededSpace test checks.
  const uint64_t needed = 1110485760;
  texts.texts["SETUP_STR_FOLDER_RELATIVE"] = "relative: %1";
  texts.texts["SETUP_STR_FOLDER_NETWORK"] = "network: %1";
  texts.texts["SETUP_STR_FOLDER_DEVICE"] = "device: %1";
  texts.texts["SETUP_STR_FOLDER_NO_DRIVE"] = "no drive: %1";
  texts.texts["SETUP_STR_FOLDER_TOO_LONG"] = "too long";
  // 261 letters with no drive are refused as relative, not as too long; exactly the needed bytes
  // pass and one byte less fails; on D: the drive gives no answer, which is refused with the space
  // message while the folder itself is not refused.
  const Case cases[] = {
      {"", 1ull << 40, true, "Select Vantor directory"},
      {"  ", 1ull << 40, true, "Select Vantor directory"},
      {std::string(261, 'a'), 1ull << 40, true, "relative: " + std::string(261, 'a'), true},
      {"C:\\Games\\Vantor", needed, true, ""},
      {"C:\\Games\\Vantor", needed - 1, true,
       "Not enough disk space to install Vantor.\nChoose a folder on a drive with more free "
       "space."},
      {"D:\\Games\\Vantor", needed, false,
       "Not enough disk space to install Vantor.\nChoose a folder on a drive with more free "
       "space."},
      {"\\\\server\\share\\Vantor", needed, true, "network: \\\\server\\share\\Vantor", true},
      {"\\\\?\\C:\\Games", needed, true, "device: \\\\?\\C:\\Games", true},
      {"Q:\\Games\\Vantor", needed, true, "no drive: Q:\\Games\\Vantor", true},
      {"Games\\Vantor", needed, true, "relative: Games\\Vantor", true},
      {"C:\\" + std::string(1100, 'x'), needed, true, "too long", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 30));
    fakes.messageBoxes.shown.clear();
    // Free bytes and whether the drive answers are set per case, before Next queries them.
    fakes.diskSpace.otherBytes = c.freeBytes;
    fakes.diskSpace.answersOthers = c.answers;
    DirectoryPageLogic logic(*setup, view);
    // The text is typed without calling Init, so Next reads only what the view holds.
    view.SetPathText(c.typed);
    EXPECT_EQ(logic.Next(), c.message.empty());
    // FolderRefused tells a refusal of the folder apart from a refusal for lack of room.
    EXPECT_EQ(logic.FolderRefused(), c.folderRefused);
    if (!c.message.empty()) {
      ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
      EXPECT_EQ(fakes.messageBoxes.shown[0].text, c.message);
      EXPECT_EQ(fakes.messageBoxes.shown[0].type, 0x30u);
    } else {
      EXPECT_TRUE(fakes.messageBoxes.shown.empty());
    }
  }
  // The space question is about the directory that would be stored; a
  // refused folder is never asked about.
  EXPECT_EQ(fakes.diskSpace.queries.back(), "D:\\Games\\Vantor\\");
}

TEST_F(DirectoryPageTest, SpaceLineFollowsTheFolderAndItsDrive) {
  setup->totalSize = 500000000;  // 560,485,760 bytes needed: 535 MB
  // C: has 20 GiB and D: 300 MiB free; E: is not in the map and others do not answer, so E: gets
  // no free part.
  fakes.diskSpace.freeByPrefix = {{"C:\\", 20ull << 30}, {"D:\\", 300ull << 20}};
  fakes.diskSpace.answersOthers = false;
  struct Case {
    const char* typed;
    std::string line;
  };
  const Case cases[] = {
      {"C:\\Games\\Vantor", "Space needed: 535 MB \xE2\x80\x94 free on C: 20.0 GB"},
      {"d:\\Spiele", "Space needed: 535 MB \xE2\x80\x94 free on D: 300 MB"},
      // No drive that answers, or no folder yet: only what is needed.
      {"E:\\Games", "Space needed: 535 MB"},
      {"Games\\Vantor", "Space needed: 535 MB"},
      {"", "Space needed: 535 MB"},
  };
  // One logic object serves every case; PathChanged rebuilds the line from the current text each
  // time.
  DirectoryPageLogic logic(*setup, view);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    view.SetPathText(c.typed);
    logic.PathChanged();
    EXPECT_EQ(page.ControlText(ControlId::kSpaceText), c.line);
  }
  // Browsing to another drive updates it at once.
  logic.Browsed("D:\\");
  // Browsing to "D:\" makes the path "D:\Vantor", so the free part now names D:.
  EXPECT_EQ(page.ControlText(ControlId::kSpaceText),
            "Space needed: 535 MB \xE2\x80\x94 free on D: 300 MB");
}

TEST_F(DirectoryPageTest, SizesInTheLanguagesUnits) {
  // Per-language unit texts and decimal mark; below 1 GiB sizes are whole MB rounded up, from 1
  // GiB on they are GB with one decimal.
  texts.texts["SETUP_WIZARD_SIZE_MB"] = "%1 \xD0\x9C\xD0\x91";
  texts.texts["SETUP_WIZARD_SIZE_GB"] = "%1 \xD0\x93\xD0\x91";
  texts.texts["SETUP_WIZARD_DECIMAL_MARK"] = ",";
  const std::pair<uint64_t, std::string> cases[] = {
      {0, "0 \xD0\x9C\xD0\x91"},
      {1, "1 \xD0\x9C\xD0\x91"},  // rounded up: never "0" for something
      {(1ull << 30) - 1, "1024 \xD0\x9C\xD0\x91"},
      {1ull << 30, "1,0 \xD0\x93\xD0\x91"},
      {(5ull << 30) + (1ull << 29), "5,5 \xD0\x93\xD0\x91"},
      {6ull << 40, "6144,0 \xD0\x93\xD0\x91"},  // beyond 32 bits
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(*setup, c.first), c.second) << c.first;
}

TEST_F(DirectoryPageTest, NeededSpaceIsComputedIn64Bits) {
  // All three cases fit size plus a tenth plus 10485760 bytes: 1000000000 gives 1100000000 +
  // 10485760 = 1110485760; the last input needs more than 32 bits.
  EXPECT_EQ(NeededSpace(1000000000), 1110485760u);
  EXPECT_EQ(NeededSpace(0), 10485760u);
  EXPECT_EQ(NeededSpace(10000000000000ll), 11000010485760ull);
}

TEST_F(DirectoryPageTest, BrowsingPutsTheProductFolderBelowTheChoice) {
  struct Case {
    const char* folder;
    const char* result;
  };
  // An empty folder leaves the path unchanged; BrowseStatus is only asked about real folders.
  const Case cases[] = {
      {"D:\\", "D:\\Vantor"}, {"D:\\Games", "D:\\Games\\Vantor"}, {"", "C:\\Old"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    DirectoryPageLogic logic(*setup, view);
    view.SetPathText("C:\\Old");
    // Browsing starts at whatever the path box holds at that moment.
    EXPECT_EQ(logic.BrowseStart(), "C:\\Old");
    if (*c.folder) {
      EXPECT_EQ(logic.BrowseStatus(c.folder), c.result);
    }
    logic.Browsed(c.folder);
    EXPECT_EQ(view.PathText(), c.result);
  }
}

TEST_F(DirectoryPageTest, PagePictureFromTheSupportFilesElseFromBesideThePackageStretched) {
  // The picture looked for beside the package and the one in the support folder.
  const std::string beside = setup->Package().sourceDir + "setup.bmp";
  const std::string support = setup->Package().SupportFolder() + "\\setup.bmp";
  struct Case {
    std::vector<std::string> loadable;
    std::string shown;
    bool stretched;
  };
  // The support folder's picture wins and is shown unstretched; the one beside the package is used
  // only without it and is stretched; with neither, no picture.
  const Case cases[] = {
      {{beside, support}, support, false},
      {{beside}, beside, true},
      {{support}, support, false},
      {{}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    fakes.bitmaps.loadable = c.loadable;
    // A fresh view per case, so its picture fields start empty and the loader sees this case's
    // loadable list.
    HeadlessDirectoryView fresh(page, &fakes.bitmaps);
    DirectoryPageLogic logic(*setup, fresh);
    logic.Init();
    EXPECT_EQ(fresh.picture, c.shown);
    EXPECT_EQ(fresh.pictureStretched, c.stretched);
  }
}

using DirectXPageTest = PagesFixture;

TEST_F(DirectXPageTest, VersionText) {
  struct Case {
    uint32_t version, revision;
    const char* text;
  };
  // Only version 0 with revision 0 counts as not found; a version whose high word is 4 gives its
  // low word, a dot and the revision's high word; the other cases give the forms listed, up to
  // four dotted words of 65535.
  const Case cases[] = {
      {0, 0, "( not found )"},
      {0x00030005, 0, "3"},
      {0x00040009, 0x00000904, "9.0"},
      {0x00040008, 0x00010000, "8.1"},
      {0x00040007, 0x00000000, "7.0"},
      {0x00050001, 0x00020003, "5.1.2.3"},
      {0, 0x00010000, "3"},  // a revision without a version is still a version
      {0xFFFFFFFF, 0xFFFFFFFF, "65535.65535.65535.65535"},
  };
  for (const Case& c : cases) {
    setup->Integration().dxVersion = c.version;
    setup->Integration().dxRevision = c.revision;
    EXPECT_EQ(DirectXVersionText(*setup), c.text) << std::hex << c.version;
  }
}
