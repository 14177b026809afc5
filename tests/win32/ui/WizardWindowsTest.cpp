// The installer's real windows under Wine, driven by their own messages:
// the wizard's pages and buttons, Cancel with and without its question,
// the directory page's messages, localized texts, the result dialog and the
// insert-disc prompt.
#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>:
#include <commctrl.h>

#include <atomic>
#include <fstream>
#include <memory>

#include "Os/FileOps.h"
#include "Platform/Win32/Win32Services.h"
#include "Platform/Win32/WideText.h"
#include "Setup/Pages/DialogIds.h"
#include "Setup/SetupApp.h"
#include "Setup/SetupObject.h"
#include "Setup/StringtableTextSource.h"
#include "Ui/Win32/Win32SetupWindows.h"
#include "UiDriver.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"
#include "support/setup/ChunkHold.h"

namespace {
// Control ids of the property sheet's Back and Next buttons, looked up with GetDlgItem on the
// sheet.
constexpr int kBack = 0x3023, kNext = 0x3024;

// Real message boxes, counted.
class CountingMessageBoxes : public Win32MessageBoxes {
 public:
  // Counts every box shown and then shows the real one, so a test can assert that none appeared.
  int Show(const std::string& text, const std::string& caption, unsigned type) override {
    ++shown;
    return Win32MessageBoxes::Show(text, caption, type);
  }
  int shown = 0;
};

// Folder of the test executable with its final separator, where setup.csv is found; the path is
// narrowed unit by unit.
std::string ModuleDirectory() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring wide(path);
  wide = wide.substr(0, wide.find_last_of(L"\\/") + 1);
  return std::string(wide.begin(), wide.end());  // the build directory is ASCII
}

enum class Kind { License, AllUsers, Directory, DirectX, Copy, Unknown };
// The first of these controls the page holds decides its kind, tested in this order; a page with
// none is Unknown.
Kind KindOf(HWND page) {
  if (GetDlgItem(page, IDC_LICENSE_ACCEPT)) return Kind::License;
  if (GetDlgItem(page, IDC_ALL_USERS_CHECK)) return Kind::AllUsers;
  if (GetDlgItem(page, IDC_DIRECTORY_EDIT)) return Kind::Directory;
  if (GetDlgItem(page, IDC_DIRECTX_CHECK)) return Kind::DirectX;
  if (GetDlgItem(page, IDC_PROGRESS)) return Kind::Copy;
  return Kind::Unknown;
}

// A page's kind and whether Back, Next and Cancel were enabled when it was seen.
struct PageSeen {
  Kind kind;
  bool back, next, cancel;
  bool operator==(const PageSeen& o) const {
    return kind == o.kind && back == o.back && next == o.next && cancel == o.cancel;
  }
};
}  // namespace

class WizardWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous global text source, restored in TearDown.
    previousStrings_ = SetTextSource(&strings_);
    LoadTable("English");
    fakes.system.currentDirectory = source.Path();
    fakes.system.tempPath = temp.Path() + "\\";
    // The drive of the folders the pages are given: one the directory page
    // knows, or it refuses them as on no drive of this computer.
    fakes.drives.drives = {{"C:\\", "SYSTEM"}};
    // Every test starts with a setup built for English.
    NewSetup();
  }
  void TearDown() override {
    // Copy threads are stopped before the setup object they work on is destroyed.
    if (setup) setup->Copies().Stop();
    setup.reset();
    SetTextSource(previousStrings_);
  }
  void LoadTable(const char* language) {
    // The language is kept for later NewSetup calls, and a setup that already exists takes the new
    // name too.
    language_ = language;
    ASSERT_TRUE(strings_.LoadGlobalTable(ModuleDirectory() + "setup.csv", language_));
    if (setup) setup->run.languageName = language_;
  }
  void NewSetup() {
    if (setup) setup->Copies().Stop();
    setup.reset();
    SetupServices services = fakes.Services();
    services.messageBoxes = &boxes;
    setup = std::make_unique<CSetupObject>(services, &windows);
    setup->run.appName = "Vantor";
    setup->run.languageName = language_;
    setup->Package().sourceDir = source.Path() + "\\";
    setup->productFolder = "Vantor";
    // The destination lies in the temporary folder, so each test's files go away with it.
    setup->installDir = destination + "\\";
    setup->directxMode = DirectXMode::No;
    setup->totalSize = 1;
    // Every queued file names this uninstall log, so their entries are recorded under it.
    auto log = std::make_unique<CSetupLogFileItem>();
    log->fileName = "UnInstall.log";
    log->title = "Vantor";
    log->parentLogs = {"UnInstall.log"};
    setup->logItems.push_back(std::move(log));
  }
  void QueueFile(const std::string& name, size_t size) {
    // The content is size copies of one letter chosen by size: 100 bytes give 'a' + 100 % 26 =
    // 'w'.
    source.Write(name, std::string(size, static_cast<char>('a' + size % 26)));
    auto item = std::make_unique<CSetupFileItem>(StringList{"UnInstall.log"});
    item->source = name;
    item->destination = name;
    setup->fileQueue.push_back(std::move(item));
    // totalSize grows by each file's size, on top of the 1 that NewSetup starts from.
    setup->totalSize += static_cast<int64_t>(size);
  }
  // A copy still going when the driver cancels it: every worker is held at
  // its first chunk until the run asks it to stop or the driver lets the
  // copy go on (ReleaseCopy), so the queue cannot all be handed over before
  // the cancel, however the threads are scheduled.
  static constexpr int kSmallFiles = 40;
  void QueueCopyThatLasts() {
    // One file of 1 MiB and 40 small ones of 100 to 139 bytes; i % 150 never wraps while i stays
    // below 40.
    QueueFile("big.dat", 1 << 20);
    for (int i = 0; i < kSmallFiles; ++i) QueueFile(SmallFile(i), 100 + i % 150);
    // The predicate is read by the copy's workers while the driver thread sets copyReleased, hence
    // the atomic.
    copyReleased = false;
    hold.Watch(*setup, [this](const CSetupObject&) { return !copyReleased.load(); });
  }
  void ReleaseCopy() { copyReleased = true; }
  static std::string SmallFile(int i) { return "small" + std::to_string(i) + ".dat"; }
  static std::string LastSmallFile() { return SmallFile(kSmallFiles - 1); }
  // An item of a disc no drive holds: the copy page stops at the prompt.
  void QueueItemOfMissingDisc() {
    // The disc is owned by cdList, and the item keeps a raw pointer that stays valid after the
    // unique_ptr is moved.
    auto cd = std::make_unique<CCdRom>();
    cd->label = "VANTOR_2";
    cd->checkFile = "disc2.id";
    auto item = std::make_unique<CSetupFileItem>(StringList{"UnInstall.log"});
    item->source = "late.dat";
    item->destination = "late.dat";
    item->cd = cd.get();
    setup->cdList.push_back(std::move(cd));
    setup->fileQueue.push_back(std::move(item));
  }
  void ExpectDriverClean(UiDriver& driver) {
    // Joins the script before its failures are read, so they are reported through gtest on the
    // test thread.
    driver.Join();
    for (const auto& failure : driver.failures) ADD_FAILURE() << failure;
  }
  // Presses Next until the page of that kind is current.
  static HWND GoTo(UiDriver& d, HWND sheet, Kind kind) {
    // Five presses at most. The page is returned as soon as its kind matches, and nullptr when a
    // wait timed out.
    for (int i = 0; i < 5; ++i) {
      HWND page = d.WaitFor([&] { return d.CurrentPage(sheet); }, "a page");
      if (!page || KindOf(page) == kind) return page;
      d.PressSheetButton(sheet, PSBTN_NEXT);
      d.WaitUntil([&] { return d.CurrentPage(sheet) != page; }, "the next page");
    }
    // Reached only when five pages passed without the wanted kind.
    d.Fail("never reached the page");
    return nullptr;
  }

  TempDir temp;
  TempDir source;
  // Declared after temp, so temp is already built when this initializer calls its Path.
  std::string destination = temp.Path() + "\\Games\\Vantor";
  FakeServices fakes;
  CountingMessageBoxes boxes;
  Win32SetupWindows windows;
  std::unique_ptr<CSetupObject> setup;
  // Written by the driver thread and read by the copy workers.
  std::atomic<bool> copyReleased{false};
  ChunkHold hold;  // last: released before what it watches goes

 private:
  StringtableTextSource strings_;
  ITextSource* previousStrings_ = nullptr;
  std::string language_ = "English";
};

TEST_F(WizardWindowsTest, PagesAndButtonsInEachDirectXMode) {
  struct Case {
    int mode;
    std::vector<Kind> kinds;
  };
  // Each mode is cast to DirectXMode; only mode 0 brings the DirectX page between the directory
  // and copy pages.
  const Case cases[] = {
      {0, {Kind::AllUsers, Kind::Directory, Kind::DirectX, Kind::Copy}},
      {1, {Kind::AllUsers, Kind::Directory, Kind::Copy}},
      {2, {Kind::AllUsers, Kind::Directory, Kind::Copy}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    NewSetup();
    // Set after NewSetup, which resets the mode to No.
    setup->directxMode = static_cast<DirectXMode>(c.mode);
    // The missing disc makes the copy page stop at the prompt, so its buttons can be read while it
    // waits.
    QueueItemOfMissingDisc();
    std::vector<PageSeen> seen;
    UiDriver driver([&](UiDriver& d) {
      HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
      if (!sheet) return;
      auto buttons = [&](Kind kind) {
        return PageSeen{kind, IsWindowEnabled(GetDlgItem(sheet, kBack)) != 0,
                        IsWindowEnabled(GetDlgItem(sheet, kNext)) != 0,
                        IsWindowEnabled(GetDlgItem(sheet, IDCANCEL)) != 0};
      };
      // Walks the pages up to the copy page, recording each page's buttons and pressing Next.
      for (size_t index = 0;; ++index) {
        HWND page = d.CurrentPage(sheet);
        const Kind kind = KindOf(page);
        if (kind == Kind::Copy) break;
        // The buttons settle once the sheet has finished the page change.
        const PageSeen want{kind, index > 0, true, true};
        // A timeout here only records a failure; the buttons seen are still recorded and compared
        // below.
        d.WaitUntil([&] { return buttons(kind) == want; }, "the buttons of a page", 2000);
        seen.push_back(buttons(kind));
        d.PressSheetButton(sheet, PSBTN_NEXT);
        if (!d.WaitUntil([&] { return d.CurrentPage(sheet) != page; }, "the next page")) return;
      }
      // The copy page holds at the disc prompt: its buttons, then give up.
      HWND prompt =
          d.WaitFor([&] { return d.TopWindowWithChild(IDC_DISC_PROMPT); }, "the disc prompt");
      seen.push_back(buttons(Kind::Copy));
      if (prompt) d.Press(prompt, IDCANCEL);
    });
    EXPECT_TRUE(windows.RunWizard(*setup));  // finished by the failed step
    ExpectDriverClean(driver);
    // Cancelling the disc prompt leaves the run with an error result.
    EXPECT_EQ(setup->result, RESULT_ERROR);
    std::vector<PageSeen> expected;
    // For four kinds this gives AllUsers with Next and Cancel, Directory and DirectX with all
    // three, and Copy with Cancel only, since the last page has neither Back nor Next.
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      const bool last = i + 1 == c.kinds.size();
      expected.push_back({c.kinds[i], i > 0 && !last, !last, true});
    }
    EXPECT_EQ(seen, expected);
  }
}

TEST_F(WizardWindowsTest, CancelBeforeTheCopyPageClosesWithoutAQuestion) {
  // Cancel is pressed on each page before the copy page in turn.
  for (Kind target : {Kind::AllUsers, Kind::Directory}) {
    NewSetup();
    boxes.shown = 0;
    UiDriver driver([&](UiDriver& d) {
      HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
      if (!sheet || !GoTo(d, sheet, target)) return;
      d.PressSheetButton(sheet, PSBTN_CANCEL);
      d.WaitUntil([&] { return !IsWindow(sheet); }, "the wizard to close");
    });
    EXPECT_FALSE(windows.RunWizard(*setup));
    ExpectDriverClean(driver);
    // No question was shown, and nothing was created at the destination.
    EXPECT_EQ(boxes.shown, 0);
    EXPECT_FALSE(FileOps::PathExists(destination));
  }
}

TEST_F(WizardWindowsTest, CancelOnTheCopyPageAnsweredNoOrYes) {
  // IDNO lets the copy go on, IDYES stops it.
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    // A destination for each answer: IDNO (7) gives Games7 and IDYES (6) gives Games6, so the
    // second run does not see the first run's files. It is set before NewSetup, which reads it.
    destination = temp.Path() + "\\Games" + std::to_string(answer) + "\\Vantor";
    NewSetup();
    QueueCopyThatLasts();
    std::wstring question;
    UiDriver driver([&](UiDriver& d) {
      HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
      HWND page = sheet ? GoTo(d, sheet, Kind::Copy) : nullptr;
      if (!page) return;
      // As soon as the first file is being copied.
      if (!d.WaitUntil([&] { return !d.ChildText(page, IDC_COPY_SOURCE).empty(); },
                       "the copy to start"))
        return;
      d.PressSheetButton(sheet, PSBTN_CANCEL);
      // The answer is given while every worker is still held, so the copy cannot have finished
      // first.
      question = d.AnswerMessageBox(answer);
      // Released after the answer: on No the copy runs to its end, and on Yes the held workers see
      // the stop.
      ReleaseCopy();
      // A 60-second deadline, since on No the whole queue must be copied first.
      d.WaitUntil([&] { return !IsWindow(sheet); }, "the wizard to close", 60000);
    });
    const bool finished = windows.RunWizard(*setup);
    ExpectDriverClean(driver);
    EXPECT_EQ(question, L"Abort setup?");
    if (answer == IDNO) {
      // The copy went on to the end.
      EXPECT_TRUE(finished);
      EXPECT_EQ(setup->result, RESULT_OK);
      EXPECT_TRUE(FileOps::FileExists(destination + "\\" + LastSmallFile()));
      // temp.Read takes a path relative to the temporary folder; Games7 is the IDNO destination.
      EXPECT_EQ(source.Read("big.dat"), temp.Read("Games7/Vantor/big.dat"));
    } else {
      EXPECT_FALSE(finished);
      EXPECT_FALSE(setup->fileQueue.empty());  // stopped before the end
      // The test calls the roll-back itself, and afterwards the destination folder must be gone.
      setup->Record().Rollback();
      EXPECT_FALSE(FileOps::PathExists(destination)) << "the roll-back left files behind";
    }
  }
}

// Logging off during the copy: the system may end the process as soon as
// the sheet returns from WM_ENDSESSION, so by then the run must be undone,
// without a question or a message, and the wizard closes as cancelled.
TEST_F(WizardWindowsTest, EndOfTheSessionDuringTheCopyUndoesTheRunBeforeItReturns) {
  QueueCopyThatLasts();
  LRESULT query = 0;
  bool leftAfterReturn = true;
  UiDriver driver([&](UiDriver& d) {
    HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
    HWND page = sheet ? GoTo(d, sheet, Kind::Copy) : nullptr;
    if (!page) return;
    if (!d.WaitUntil([&] { return !d.ChildText(page, IDC_COPY_SOURCE).empty(); },
                     "the copy to start"))
      return;
    // SendMessageW across threads returns only after the interface thread has handled the message,
    // so each result is that of the handled message.
    query = SendMessageW(sheet, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    SendMessageW(sheet, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    // Read straight after WM_ENDSESSION has returned, the moment at which the system could end the
    // process.
    leftAfterReturn = FileOps::PathExists(destination);
    d.WaitUntil([&] { return !IsWindow(sheet); }, "the wizard to close", 60000);
  });
  EXPECT_FALSE(windows.RunWizard(*setup));
  ExpectDriverClean(driver);
  EXPECT_EQ(query, TRUE) << "the installer must not hold the session up";
  EXPECT_FALSE(leftAfterReturn) << "files were left when the sheet let the session end";
  EXPECT_EQ(boxes.shown, 0);
  // The run ends as cancelled by the user, with the queue not yet empty.
  EXPECT_EQ(setup->result, RESULT_CANCELUSER);
  EXPECT_FALSE(setup->fileQueue.empty());  // stopped before the end
}

TEST_F(WizardWindowsTest, DirectoryPageRefusesAnEmptyBoxAndTooLittleSpace) {
  // The trailing backslash here must be gone, both in the edit box and in installDir after Next.
  setup->installDir = "C:\\Games\\Vantor\\";
  setup->totalSize = 1000000;
  // Only 1000 bytes are free against a need of 1000000, so the first valid folder is refused for
  // space.
  fakes.diskSpace.otherBytes = 1000;
  std::wstring shown, emptyMessage, spaceMessage;
  Kind afterEmpty = Kind::Unknown, afterSpace = Kind::Unknown, afterFix = Kind::Unknown;
  UiDriver driver([&](UiDriver& d) {
    HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
    HWND page = sheet ? GoTo(d, sheet, Kind::Directory) : nullptr;
    if (!page) return;
    HWND edit = GetDlgItem(page, IDC_DIRECTORY_EDIT);
    shown = d.Text(edit);
    // An empty box must bring a message and keep the page.
    SetWindowTextW(edit, L"");
    d.PressSheetButton(sheet, PSBTN_NEXT);
    emptyMessage = d.AnswerMessageBox(IDOK);
    // Read right after the box closed, so the page must still be the directory page.
    afterEmpty = KindOf(d.CurrentPage(sheet));
    SetWindowTextW(edit, L"C:\\Games\\Vantor");
    d.PressSheetButton(sheet, PSBTN_NEXT);
    spaceMessage = d.AnswerMessageBox(IDOK);
    afterSpace = KindOf(d.CurrentPage(sheet));
    // Room appears (another drive, say): Next goes on.
    fakes.diskSpace.otherBytes = 1ull << 40;
    d.PressSheetButton(sheet, PSBTN_NEXT);
    // With no files queued, the copy page finishes at once and the wizard closes by itself.
    d.WaitUntil([&] { return KindOf(d.CurrentPage(sheet)) == Kind::Copy; }, "the copy page");
    afterFix = Kind::Copy;
    d.WaitUntil([&] { return !IsWindow(sheet); }, "the wizard to finish");
  });
  EXPECT_TRUE(windows.RunWizard(*setup));
  ExpectDriverClean(driver);
  EXPECT_EQ(shown, L"C:\\Games\\Vantor");  // without its final backslash
  EXPECT_EQ(emptyMessage, L"Select Vantor directory");
  EXPECT_EQ(spaceMessage, L"Not enough disk space to install Vantor.");
  EXPECT_EQ(afterEmpty, Kind::Directory);
  EXPECT_EQ(afterSpace, Kind::Directory);
  EXPECT_EQ(afterFix, Kind::Copy);
  EXPECT_EQ(setup->installDir, "C:\\Games\\Vantor");  // in its one form: no final separator
}

TEST_F(WizardWindowsTest, TextsReadBackInGermanAndRussian) {
  struct Case {
    const char* language;
    const wchar_t* title;
    const wchar_t* allUsers;
    const wchar_t* question;
  };
  const Case cases[] = {
      {"German", L"Installation von Vantor", L"F\u00fcr alle Benutzer installieren",
       L"Installation abbrechen?"},
      {"Russian", L"\u0423\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430 Vantor",
       L"\u0423\u0441\u0442\u0430\u043d\u043e\u0432\u0438\u0442\u044c \u0434\u043b\u044f "
       L"\u0432\u0441\u0435\u0445 \u043f\u043e\u043b\u044c\u0437\u043e\u0432\u0430\u0442\u0435"
       L"\u043b\u0435\u0439",
       L"\u041f\u0440\u0435\u0440\u0432\u0430\u0442\u044c \u0443\u0441\u0442\u0430\u043d\u043e"
       L"\u0432\u043a\u0443?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The table is loaded before NewSetup, so the new setup takes the language.
    LoadTable(c.language);
    NewSetup();
    std::wstring title, allUsers, question;
    UiDriver driver([&](UiDriver& d) {
      HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
      HWND page = sheet ? GoTo(d, sheet, Kind::AllUsers) : nullptr;
      if (!page) return;
      // Polled for up to 3 seconds rather than read once.
      d.WaitUntil([&] { return d.Text(sheet) == c.title; }, "the localized title", 3000);
      title = d.Text(sheet);
      allUsers = d.ChildText(page, IDC_ALL_USERS_CHECK);
      // The close box asks on every page.
      PostMessageW(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
      // Yes closes the wizard, which RunWizard then reports as not finished.
      question = d.AnswerMessageBox(IDYES);
      d.WaitUntil([&] { return !IsWindow(sheet); }, "the wizard to close");
    });
    EXPECT_FALSE(windows.RunWizard(*setup));
    ExpectDriverClean(driver);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(allUsers, c.allUsers);
    EXPECT_EQ(question, c.question);
  }
}

namespace {
struct ResultSeen {
  std::vector<int> shownBoxes;
  std::vector<int> tickedBoxes;
  std::vector<std::wstring> captions;
  // Rectangles of OK, of the control just above it, and of the dialog's client area.
  RECT ok{}, above{}, client{};
};

// The child's screen rectangle, mapped into the dialog's client coordinates.
RECT ClientRectOfChild(HWND dialog, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The result dialog's ten check boxes, from top to bottom.
const int kBoxes[] = {IDC_ACTION_0, IDC_ACTION_1, IDC_ACTION_2, IDC_ACTION_3, IDC_ACTION_4,
                      IDC_ACTION_5, IDC_ACTION_6, IDC_ACTION_7, IDC_ACTION_8, IDC_ACTION_9};
}  // namespace

TEST_F(WizardWindowsTest, ResultDialogWithZeroTwoAndTenActions) {
  for (size_t count : {0u, 2u, 10u}) {
    SCOPED_TRACE(count);
    NewSetup();
    // Even actions start with "E:+" and odd ones with "O:-"; action 3, for example, is
    // "O:-|D|f3.exe|Action 3".
    for (size_t i = 0; i < count; ++i)
      setup->finishingActions.push_back(std::string(i % 2 ? "O:-" : "E:+") + "|D|f" +
                                        std::to_string(i) + ".exe|Action " + std::to_string(i));
    // With two actions the captions are keys from the table instead, so the test can check that
    // they are localized.
    if (count == 2)
      setup->finishingActions = {"E:+|D|Vantor.exe|$SETUP_ACTION_LAUNCH",
                                 "O:-|D|readme.txt|$SETUP_ACTION_SHOW_README"};
    ResultSeen seen;
    UiDriver driver([&](UiDriver& d) {
      HWND dialog =
          d.WaitFor([&] { return d.TopWindowWithChild(IDC_RESULT_MESSAGE); }, "the result dialog");
      if (!dialog) return;
      // Every box is examined, shown or not; a box's check state is recorded even when it is
      // hidden.
      for (int box : kBoxes) {
        if (IsWindowVisible(GetDlgItem(dialog, box))) {
          seen.shownBoxes.push_back(box);
          seen.captions.push_back(d.ChildText(dialog, box));
        }
        if (SendDlgItemMessageW(dialog, box, BM_GETCHECK, 0, 0) == BST_CHECKED)
          seen.tickedBoxes.push_back(box);
      }
      seen.ok = ClientRectOfChild(dialog, IDOK);
      // The control right above OK: the last shown box, or the message when there is none.
      seen.above = ClientRectOfChild(dialog, count ? kBoxes[count - 1] : IDC_RESULT_MESSAGE);
      GetClientRect(dialog, &seen.client);
      d.Press(dialog, IDOK);
      d.WaitUntil([&] { return !IsWindow(dialog); }, "the dialog to close");
    });
    windows.ShowResultDialog(*setup);
    ExpectDriverClean(driver);
    // Exactly the first count boxes are shown, in order.
    EXPECT_EQ(seen.shownBoxes, std::vector<int>(kBoxes, kBoxes + count));
    std::vector<int> ticked;
    // The ticked boxes are those at even indices, whose entries carry '+'.
    for (size_t i = 0; i < count; i += 2) ticked.push_back(kBoxes[i]);
    EXPECT_EQ(seen.tickedBoxes, ticked);
    if (count == 2) {
      EXPECT_EQ(seen.captions[0], L"Play Vantor now");
      EXPECT_EQ(seen.captions[1], L"Show the readme file");
    }
    if (count == 10) {
      EXPECT_EQ(seen.captions[8], L"Action 8");  // the ninth box from the top
    }
    // OK sits 7 units below the control above it, and the client area ends 7 below OK, for 0, 2
    // and 10 boxes alike.
    EXPECT_EQ(seen.ok.top, seen.above.bottom + 7);
    EXPECT_EQ(seen.client.bottom, seen.ok.bottom + 7);
    // After OK the action states follow the boxes: 1 for the ticked ones, 0 for the others.
    for (size_t i = 0; i < count; ++i)
      EXPECT_EQ(setup->Integration().actionStates[i], i % 2 ? 0 : 1) << i;
  }
}

TEST_F(WizardWindowsTest, ResultDialogClosedWithItsCloseBoxRunsNothing) {
  setup->installDir = "C:\\Games\\Vantor\\";
  // Both actions are marked '+', so it is the close box that must keep them from running.
  setup->finishingActions = {"E:+|D|Vantor.exe|Play", "O:+|D|readme.txt|Readme"};
  UiDriver driver([&](UiDriver& d) {
    HWND dialog =
        d.WaitFor([&] { return d.TopWindowWithChild(IDC_RESULT_MESSAGE); }, "the result dialog");
    if (!dialog) return;
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    d.WaitUntil([&] { return !IsWindow(dialog); }, "the dialog to close");
  });
  windows.ShowResultDialog(*setup);
  ExpectDriverClean(driver);
  // Called by the test; with state 0 it must start no process.
  setup->Integration().RunFinishingActions();
  EXPECT_EQ(setup->Integration().actionStates[0], 0);
  EXPECT_TRUE(fakes.processes.started.empty());
}

TEST_F(WizardWindowsTest, DiscPromptClosesWhenTheDiscAppears) {
  // The drive is a folder inside temp, listed with a final backslash, and root must equal it
  // afterwards.
  const std::string drive = temp.Path() + "\\d\\";
  FileOps::MakeDirectory(temp.Path() + "\\d");
  // Its label differs from the disc's only in case, and the test expects the disc to be found.
  fakes.drives.drives = {{drive, "vantor_2"}};
  CCdRom cd;
  cd.label = "VANTOR_2";
  cd.checkFile = "disc2.id";
  std::string root;
  std::wstring prompt;
  UiDriver driver([&](UiDriver& d) {
    HWND dialog =
        d.WaitFor([&] { return d.TopWindowWithChild(IDC_DISC_PROMPT); }, "the disc prompt");
    if (!dialog) return;
    prompt = d.ChildText(dialog, IDC_DISC_PROMPT);
    // The disc's check file appears on the drive only now, while the prompt is open.
    std::ofstream(drive + "disc2.id") << "2";
    // Found on the next two-second look.
    d.WaitUntil([&] { return !IsWindow(dialog); }, "the prompt to close", 5000);
  });
  // InsertDisc blocks in the prompt until the disc is found; root receives the drive it was found
  // on.
  const int answer = windows.InsertDisc(*setup, cd, root);
  ExpectDriverClean(driver);
  EXPECT_EQ(prompt, L"Please insert CD labelled: \"VANTOR_2\".");
  EXPECT_EQ(answer, kIdOk);
  EXPECT_EQ(root, drive);
}

TEST_F(WizardWindowsTest, SpaceLineFollowsTheFolderTypedAndACommandLineFolderIsOffered) {
  setup->installDir = "C:\\Games\\Vantor\\";
  setup->totalSize = 500000000;  // 535 MB needed
  // Two drives with set free space, 20 GiB on C: and 300 MiB on D:; answersOthers false gives no
  // answer for any other drive.
  fakes.drives.drives = {{"C:\\", "SYSTEM"}, {"D:\\", "DATA"}};
  fakes.diskSpace.freeByPrefix = {{"C:\\", 20ull << 30}, {"D:\\", 300ull << 20}};
  fakes.diskSpace.answersOthers = false;
  // A folder set on the windows, as the command line would, is offered in the box instead of
  // installDir.
  windows.SetInstallDir("D:\\Spiele\\Vantor");
  std::wstring offered, before, after, unknown;
  UiDriver driver([&](UiDriver& d) {
    HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
    HWND page = sheet ? GoTo(d, sheet, Kind::Directory) : nullptr;
    if (!page) return;
    HWND edit = GetDlgItem(page, IDC_DIRECTORY_EDIT);
    offered = d.Text(edit);
    before = d.ChildText(page, IDC_SPACE_TEXT);
    // Typed as a player would: the line follows each change.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\Games\\Vantor"));
    after = d.ChildText(page, IDC_SPACE_TEXT);
    // Q: is no known drive, so the line shows only the space needed.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Q:\\Vantor"));
    unknown = d.ChildText(page, IDC_SPACE_TEXT);
    d.PressSheetButton(sheet, PSBTN_CANCEL);
    d.WaitUntil([&] { return !IsWindow(sheet); }, "the wizard to close");
  });
  EXPECT_FALSE(windows.RunWizard(*setup));
  ExpectDriverClean(driver);
  EXPECT_EQ(offered, L"D:\\Spiele\\Vantor");
  EXPECT_EQ(before, L"Space needed: 535 MB \u2014 free on D: 300 MB");
  EXPECT_EQ(after, L"Space needed: 535 MB \u2014 free on C: 20.0 GB");
  EXPECT_EQ(unknown, L"Space needed: 535 MB");
}

namespace {
// True for a text showing a key's "$SETUP_" prefix or the name placeholder "%0".
bool HasRawText(const std::wstring& text) {
  return text.find(L"$SETUP_") != std::wstring::npos || text.find(L"%0") != std::wstring::npos;
}

// Every window of the interface thread, checked whenever one is shown or
// given a text while it can be seen: none may show a key or "%0", not even
// for the moment before the text walk reaches it.
struct RawTextWatch {
  // The watch the hook reports to. A hook procedure carries no context of its own, so only one
  // watch can be active at a time.
  static RawTextWatch* active;
  HHOOK hook = nullptr;
  std::vector<std::wstring> seen;

  RawTextWatch() {
    active = this;
    // WH_CALLWNDPROCRET on this thread sees each message after the window has handled it, so the
    // text checked is the one just set or shown; the watch must be made on the thread that runs
    // the wizard.
    hook = SetWindowsHookExW(WH_CALLWNDPROCRET, Hook, nullptr, GetCurrentThreadId());
  }
  ~RawTextWatch() {
    UnhookWindowsHookEx(hook);
    active = nullptr;
  }
  static BOOL CALLBACK CheckChild(HWND window, LPARAM) {
    if (IsWindowVisible(window)) active->Check(window);
    return TRUE;
  }
  void Check(HWND window) {
    const std::wstring text = UiDriver::Text(window);
    if (HasRawText(text)) seen.push_back(text);
  }
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    // When a visible window is shown or given a text, it and all its visible descendants are
    // checked.
    if (code == HC_ACTION && active && IsWindowVisible(message->hwnd)) {
      const bool shown =
          (message->message == WM_WINDOWPOSCHANGED &&
           (reinterpret_cast<const WINDOWPOS*>(message->lParam)->flags & SWP_SHOWWINDOW)) ||
          (message->message == WM_SHOWWINDOW && message->wParam);
      if (message->message == WM_SETTEXT || shown) {
        active->Check(message->hwnd);
        EnumChildWindows(message->hwnd, CheckChild, 0);
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
};
RawTextWatch* RawTextWatch::active = nullptr;
}  // namespace

TEST_F(WizardWindowsTest, NoWindowEverShowsAKeyOrTheNamePlaceholder) {
  // Each language is checked with its own setup and watch.
  for (const char* language : {"English", "German"}) {
    SCOPED_TRACE(language);
    LoadTable(language);
    NewSetup();
    setup->directxMode = DirectXMode::Dialog;
    QueueItemOfMissingDisc();
    // Hooked for this language's whole run and unhooked at the end of the iteration.
    RawTextWatch watch;
    UiDriver driver([&](UiDriver& d) {
      HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
      if (!sheet || !GoTo(d, sheet, Kind::Copy)) return;
      HWND prompt =
          d.WaitFor([&] { return d.TopWindowWithChild(IDC_DISC_PROMPT); }, "the disc prompt");
      if (prompt) d.Press(prompt, IDCANCEL);
      d.WaitUntil([&] { return !IsWindow(sheet); }, "the wizard to finish");
    });
    windows.RunWizard(*setup);
    ExpectDriverClean(driver);
    EXPECT_TRUE(watch.seen.empty())
        << "shown raw: " << std::string(watch.seen[0].begin(), watch.seen[0].end());
  }
}

namespace {
// What a click does to a check box: its state flips and its page hears of it.
void Click(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// True while the sheet's Next button is enabled.
bool NextEnabled(HWND sheet) { return IsWindowEnabled(GetDlgItem(sheet, kNext)) != 0; }
}  // namespace

TEST_F(WizardWindowsTest, LicencePageHoldsNextUntilItsBoxIsTicked) {
  // Kept as written: a licence is no template, "%0" and "$" included.
  source.Write("EULA.txt", "Terms of use.\nPay $5 to %0.");
  setup->licenseFile = "EULA.txt";
  Kind first = Kind::Unknown, afterRefusedNext = Kind::Unknown, afterNext = Kind::Unknown;
  bool nextBefore = true, nextTicked = false, nextCleared = true;
  std::wstring shown;
  UiDriver driver([&](UiDriver& d) {
    HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
    if (!sheet) return;
    HWND page = d.WaitFor([&] { return d.CurrentPage(sheet); }, "a page");
    first = KindOf(page);
    if (first != Kind::License) return;
    d.WaitUntil([&] { return IsWindowVisible(page) != 0; }, "the page to show");
    // The sheet sets its buttons once more after the page change.
    d.WaitUntil([&] { return !NextEnabled(sheet); }, "Next disabled", 2000);
    nextBefore = NextEnabled(sheet);
    shown = d.ChildText(page, IDC_LICENSE_TEXT);
    // Next pressed by a message all the same: the page stays.
    d.PressSheetButton(sheet, PSBTN_NEXT);
    // A fixed pause, since there is no change to wait for: the page must still be the licence page
    // afterwards.
    Sleep(300);
    afterRefusedNext = KindOf(d.CurrentPage(sheet));
    // Each click flips the box: ticked, cleared, then ticked again.
    Click(page, IDC_LICENSE_ACCEPT);
    d.WaitUntil([&] { return NextEnabled(sheet); }, "Next enabled");
    nextTicked = NextEnabled(sheet);
    Click(page, IDC_LICENSE_ACCEPT);
    d.WaitUntil([&] { return !NextEnabled(sheet); }, "Next disabled again");
    nextCleared = NextEnabled(sheet);
    Click(page, IDC_LICENSE_ACCEPT);
    d.WaitUntil([&] { return NextEnabled(sheet); }, "Next enabled again");
    d.PressSheetButton(sheet, PSBTN_NEXT);
    d.WaitUntil([&] { return d.CurrentPage(sheet) != page; }, "the next page");
    afterNext = KindOf(d.CurrentPage(sheet));
    d.PressSheetButton(sheet, PSBTN_CANCEL);
    d.WaitUntil([&] { return !IsWindow(sheet); }, "the wizard to close");
  });
  EXPECT_FALSE(windows.RunWizard(*setup));
  ExpectDriverClean(driver);
  EXPECT_EQ(first, Kind::License);
  EXPECT_FALSE(nextBefore);
  EXPECT_EQ(afterRefusedNext, Kind::License);
  EXPECT_TRUE(nextTicked);
  EXPECT_FALSE(nextCleared);
  // The all-users page comes after the licence.
  EXPECT_EQ(afterNext, Kind::AllUsers);
  EXPECT_EQ(shown, L"Terms of use.\r\nPay $5 to %0.");
}

TEST_F(WizardWindowsTest, DesktopBoxTickedMakesTheDesktopLinkClearedLeavesItOut) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    NewSetup();
    setup->askDesktop = true;
    // The program group's name, used as a folder under Programs.
    setup->groupName = "Vantor Games";
    FileOps::MakeDirectory(temp.Path() + "\\Programs");
    FileOps::MakeDirectory(temp.Path() + "\\Desktop");
    fakes.shellLinks.links.clear();
    fakes.shellLinks.folders = {{ShellFolder::Programs, temp.Path() + "\\Programs"},
                                {ShellFolder::Desktop, temp.Path() + "\\Desktop"}};
    // One shortcut in each list, both to vantor.exe and both recorded under the uninstall log.
    for (auto* list : {&setup->menuShortcuts, &setup->desktopShortcuts}) {
      auto item = std::make_unique<CSetupFileItem>(StringList{"UnInstall.log"});
      item->source = "Vantor";
      item->destination = "vantor.exe";
      list->push_back(std::move(item));
    }
    // The file the shortcuts point to.
    QueueFile("vantor.exe", 100);
    bool tickedAtFirst = false;
    UiDriver driver([&](UiDriver& d) {
      HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
      HWND page = sheet ? GoTo(d, sheet, Kind::Directory) : nullptr;
      if (!page) return;
      // The box must start ticked; it is cleared only in the second case.
      tickedAtFirst = IsDlgButtonChecked(page, IDC_DESKTOP_CHECK) == BST_CHECKED;
      if (!keep) {
        Click(page, IDC_DESKTOP_CHECK);
        d.WaitUntil([&] { return IsDlgButtonChecked(page, IDC_DESKTOP_CHECK) != BST_CHECKED; },
                    "the box cleared");
      }
      GoTo(d, sheet, Kind::Copy);
      // With one small file, the copy ends and the wizard closes on its own within 30 seconds.
      d.WaitUntil([&] { return !IsWindow(sheet); }, "the copy to finish", 30000);
    });
    EXPECT_TRUE(windows.RunWizard(*setup));
    ExpectDriverClean(driver);
    EXPECT_TRUE(tickedAtFirst);
    std::vector<std::string> made;
    for (const auto& link : fakes.shellLinks.links) made.push_back(link.path);
    // The group link is always made; the desktop link only when the box stayed ticked.
    std::vector<std::string> expected = {temp.Path() + "\\Programs\\Vantor Games\\Vantor.lnk"};
    if (keep) expected.push_back(temp.Path() + "\\Desktop\\Vantor.lnk");
    EXPECT_EQ(made, expected);
  }
}

TEST_F(WizardWindowsTest, WithoutTheDesktopOptionTheDirectoryPageHasNoBox) {
  // NewSetup never sets askDesktop, so the page must come without the box.
  bool hasBox = true;
  UiDriver driver([&](UiDriver& d) {
    HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
    HWND page = sheet ? GoTo(d, sheet, Kind::Directory) : nullptr;
    if (!page) return;
    hasBox = GetDlgItem(page, IDC_DESKTOP_CHECK) != nullptr;
    d.PressSheetButton(sheet, PSBTN_CANCEL);
    d.WaitUntil([&] { return !IsWindow(sheet); }, "the wizard to close");
  });
  EXPECT_FALSE(windows.RunWizard(*setup));
  ExpectDriverClean(driver);
  EXPECT_FALSE(hasBox);
}

TEST_F(WizardWindowsTest, LanguageQuestionBeforeTheWizardUnlessTheCommandLineNamedOne) {
  // The table beside a package without its own, where the run loads it.
  ASSERT_TRUE(CopyFileW(WideFromUtf8(ModuleDirectory() + "setup.csv").c_str(),
                        WideFromUtf8(source.Path() + "\\setup.csv").c_str(), FALSE));
  fakes.system.language = 0x0407;  // a German system
  struct Case {
    const char* commandLine;  // /LANG=
    const char* picked;       // in the dialog, by its own name; null: no dialog
    const char* language;     // the run's afterwards
    const char* allUsers;     // the all-users box in it
  };
  // An empty command line brings the dialog, where the entry is picked by its listed name; a
  // language named on the command line skips the dialog.
  const Case cases[] = {
      {"", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9", "Russian",
       "\xD0\xA3\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB8\xD1\x82\xD1\x8C \xD0\xB4"
       "\xD0\xBB\xD1\x8F \xD0\xB2\xD1\x81\xD0\xB5\xD1\x85 \xD0\xBF\xD0\xBE\xD0\xBB\xD1\x8C\xD0\xB7"
       "\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x82\xD0\xB5\xD0\xBB\xD0\xB5\xD0\xB9"},
      {"Polish", nullptr, "Polish", "Zainstaluj dla wszystkich u\xC5\xBCytkownik\xC3\xB3w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    SetupServices services = fakes.Services();
    services.messageBoxes = &boxes;
    CSetupApp app(services, &windows);
    app.languageChoice = c.commandLine;
    // Chooses the language and loads its strings before the run's fields are set below.
    app.LoadLanguageAndStrings();
    CSetupObject& run = app.setup;
    run.run.appName = "Vantor";
    run.askLanguage = true;
    run.directxMode = DirectXMode::No;
    run.productFolder = "Vantor";
    run.installDir = destination + "\\";
    std::vector<std::wstring> listed;
    int selected = -1;
    bool dialogShown = false;
    std::wstring allUsers;
    UiDriver driver([&](UiDriver& d) {
      HWND first = d.WaitFor(
          [&] {
            HWND dialog = d.TopWindowWithChild(IDC_LANGUAGE_LIST);
            return dialog ? dialog : d.Sheet();
          },
          "the language question or the wizard");
      if (!first) return;
      if (GetDlgItem(first, IDC_LANGUAGE_LIST)) {
        dialogShown = true;
        HWND list = GetDlgItem(first, IDC_LANGUAGE_LIST);
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
          // 64 units hold each listed name.
          wchar_t item[64] = {};
          SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
          listed.push_back(item);
        }
        selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
        // The entry whose listed text equals the picked name is selected before OK is pressed.
        for (int i = 0; i < count; ++i)
          if (c.picked && listed[i] == WideFromUtf8(c.picked))
            SendMessageW(list, LB_SETCURSEL, i, 0);
        d.Press(first, IDOK);
      }
      // When no dialog came first, this finds the sheet already found above.
      HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
      if (!sheet) return;
      HWND page = d.WaitFor([&] { return d.CurrentPage(sheet); }, "a page");
      // The first page's all-users box shows the text of the chosen language.
      allUsers = d.ChildText(page, IDC_ALL_USERS_CHECK);
      d.PressSheetButton(sheet, PSBTN_CANCEL);
      d.WaitUntil([&] { return !IsWindow(sheet); }, "the wizard to close");
    });
    EXPECT_FALSE(windows.RunWizard(run));
    ExpectDriverClean(driver);
    EXPECT_EQ(dialogShown, c.picked != nullptr);
    if (c.picked) {
      // Every language of the table in its own name, the system's selected.
      const std::vector<std::wstring> own = {
          L"English",       L"\u010Ce\u0161tina",
          L"Deutsch",       L"Espa\u00F1ol",
          L"Fran\u00E7ais", L"Italiano",
          L"Polski",        L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"};
      EXPECT_EQ(listed, own);
      // Index 2 is Deutsch, the system language set above.
      EXPECT_EQ(selected, 2);
    }
    EXPECT_EQ(run.run.languageName, c.language);
    EXPECT_EQ(allUsers, WideFromUtf8(c.allUsers));
  }
}

TEST_F(WizardWindowsTest, AnRtfLicenceIsShownAsItsTextNotItsCodes) {
  // A small RTF with a bold group and a \par between its two lines.
  source.Write("EULA.rtf", "{\\rtf1\\ansi {\\b Terms} of use.\\par Second line.}");
  setup->licenseFile = "EULA.rtf";
  std::wstring shown;
  UiDriver driver([&](UiDriver& d) {
    HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
    HWND page = sheet ? d.WaitFor([&] { return d.CurrentPage(sheet); }, "a page") : nullptr;
    if (!page) return;
    shown = d.ChildText(page, IDC_LICENSE_TEXT);
    d.PressSheetButton(sheet, PSBTN_CANCEL);
    d.WaitUntil([&] { return !IsWindow(sheet); }, "the wizard to close");
  });
  EXPECT_FALSE(windows.RunWizard(*setup));
  ExpectDriverClean(driver);
  // The first 13 characters must be the first line without its markup.
  EXPECT_EQ(shown.substr(0, 13), L"Terms of use.");
  EXPECT_NE(shown.find(L"Second line."), std::wstring::npos);
  EXPECT_EQ(shown.find(L"\\rtf"), std::wstring::npos) << "the codes themselves are shown";
}
