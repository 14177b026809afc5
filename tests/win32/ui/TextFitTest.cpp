// Every text of every window the installer shows, in every language of the
// example's table made 1.6 times as long as its English text, must fit its
// control as the system measures it: the language question, the wizard's
// five pages (the licence page and the desktop box included), the cancel
// question, the disc prompt, the result dialog and the uninstaller's
// window. Run once per screen resolution (tests/checks/text-fit.sh sets
// 96 and 144 DPI in the prefix and names the one it expects).
#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>:
#include <commctrl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "Platform/Win32/Win32Services.h"
#include "Platform/Win32/WideText.h"
#include "Setup/Pages/DialogIds.h"
#include "Setup/SetupObject.h"
#include "Setup/StringtableTextSource.h"
#include "Ui/Win32/UninstallWindow.h"
#include "Ui/Win32/Win32SetupWindows.h"
#include "UiDriver.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

namespace {

// Returns the folder of the running test executable with its final separator kept: for
// C:\build\tests.exe it gives "C:\build\". Each UTF-16 unit is narrowed to one char by the
// iterator constructor.
std::string BuildDirectory() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring wide(path);
  wide = wide.substr(0, wide.find_last_of(L"\\/") + 1);
  return std::string(wide.begin(), wide.end());  // the build directory is ASCII
}

// One line of the table: its cells, quotes and doubled quotes undone.
std::vector<std::string> Cells(const std::string& line) {
  // Starts with one empty cell, so a line without commas gives one cell and a trailing comma gives
  // an empty last cell.
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Inside quotes a doubled quote stands for one literal quote; the extra increment skips the
    // second one, so "a""b" gives a"b.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      cells.back() += '"';
      ++i;
    } else if (c == '"') {
      // A lone quote only toggles quoting and is not kept, so commas between quotes stay inside
      // the cell.
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else if (c != '\r') {
      cells.back() += c;
    }
  }
  return cells;
}

// Counts UTF-8 code points, not bytes: every byte except a continuation byte (10xxxxxx) adds one,
// so "für" (4 bytes) counts 3.
size_t Letters(const std::string& utf8) {
  size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The cell made at least 1.6 times as long as the English one, with words
// of its own (no escapes or placeholders repeated).
std::string Lengthened(const std::string& cell, const std::string& english) {
  // Words holding a backslash, percent sign, ampersand or dollar are left out as filler, so
  // escapes, placeholders, mnemonic markers and keys are never multiplied.
  std::vector<std::string> words;
  std::istringstream in(cell);
  for (std::string word; in >> word;)
    if (word.find_first_of("\\%&$") == std::string::npos) words.push_back(word);
  // A cell with no usable word (empty, or only escapes) is padded with this fixed word instead,
  // which also keeps the modulo below from dividing by zero.
  if (words.empty()) words.push_back("Vantor");
  std::string text = cell;
  // 1.6 times the English length, rounded up in integer arithmetic: 10 letters give (160+9)/10 =
  // 16, and 7 letters give (112+9)/10 = 12.
  const size_t target = (Letters(english) * 16 + 9) / 10;
  // Appends the cell's own words in turn, each after a space, until the letter count reaches the
  // target; a cell that is already long enough stays unchanged.
  for (size_t i = 0; Letters(text) < target; ++i) text += " " + words[i % words.size()];
  return text;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Writes the long table (UTF-16 with a byte-order mark, as the example's).
std::string WriteLongTable(const std::string& folder) {
  // The UTF-8 copy of the example's table beside the executable; if the file is missing, getline
  // ends at once and the table stays empty.
  std::ifstream source(BuildDirectory() + "setup.csv.utf8.txt", std::ios::binary);
  std::string table, line;
  bool header = true;
  while (std::getline(source, line)) {
    std::vector<std::string> cells = Cells(line);
    // The first line is the header and is copied as it is. Column 0, the key, is never lengthened,
    // and each language cell is measured against cells[1].
    if (!header)
      for (size_t i = 1; i < cells.size() && cells.size() > 1; ++i)
        cells[i] = Lengthened(cells[i], cells[1]);
    header = false;
    for (size_t i = 0; i < cells.size(); ++i)
      table += (i ? "," : "") + (i ? Quoted(cells[i]) : cells[i]);
    table += "\r\n";
  }
  // The whole table is converted once and written as UTF-16 little-endian after the FF FE
  // byte-order mark; wchar_t is two bytes on Windows, so size()*sizeof(wchar_t) is the byte count.
  const std::wstring wide = WideFromUtf8(table);
  const std::string path = folder + "\\long.csv";
  std::ofstream out(path, std::ios::binary);
  out.write("\xff\xfe", 2);
  out.write(reinterpret_cast<const char*>(wide.data()),
            static_cast<std::streamsize>(wide.size() * sizeof(wchar_t)));
  return path;
}

// What does not fit in one window and the windows below it.
struct FitCheck {
  // One line for each control whose text does not fit or which sticks out of its parent, across
  // every window checked with this object.
  std::vector<std::string> problems;
  // Counts the measured controls across all Window calls; the test uses it to tell that measuring
  // took place at all.
  int checked = 0;

  // A control's text, cut to its first 60 bytes of UTF-8, for the problem message.
  static std::string Name(HWND window) {
    return Utf8FromWide(UiDriver::Text(window)).substr(0, 60);
  }

  // Collects the visible descendants that have text, then measures them under the label where;
  // pending_ is emptied so the same object can check further windows.
  void Window(HWND top, const std::string& where) {
    // EnumChildWindows reaches every descendant, not only direct children. IsWindowVisible in
    // Child is false for the controls of a hidden page, so only the page on show is measured.
    EnumChildWindows(top, Child, reinterpret_cast<LPARAM>(this));
    where_ = where;
    for (const auto& pending : pending_) Control(pending, top);
    pending_.clear();
  }

 private:
  // Enumeration callback: data carries the FitCheck, and returning TRUE keeps the enumeration
  // going.
  static BOOL CALLBACK Child(HWND window, LPARAM data) {
    if (IsWindowVisible(window) && !UiDriver::Text(window).empty())
      reinterpret_cast<FitCheck*>(data)->pending_.push_back(window);
    return TRUE;
  }

  void Control(HWND window, HWND top) {
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const bool isStatic = _wcsicmp(name, L"Static") == 0;
    const bool isButton = _wcsicmp(name, L"Button") == 0;
    // Statics that draw an ellipsis never overflow. All types above SS_RIGHT are skipped as well;
    // these include icons, rectangles, bitmaps, and simple and non-wrapping statics.
    if (isStatic && ((style & SS_ELLIPSISMASK) || (style & SS_TYPEMASK) > SS_RIGHT)) return;
    // Only statics and buttons are measured; edits, lists and all other classes are left out.
    if (!isStatic && !isButton) return;
    const LONG type = style & BS_TYPEMASK;
    // A group box's caption sits on its frame, so it is not measured.
    if (isButton && type == BS_GROUPBOX) return;
    const bool push = isButton && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    // Every button that is not a push button, check boxes and radio buttons alike, is treated as
    // having a box beside its text.
    const bool check = isButton && !push;
    RECT rect;
    GetClientRect(window, &rect);
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    // Room for the text: a check box's own box takes its part.
    int room = rect.right;
    // The box takes 12 pixels at 96 DPI, scaled to the screen, plus 2: 12+2 = 14 pixels at 96 DPI,
    // and MulDiv(12,144,96)+2 = 20 at 144 DPI.
    if (check) room -= MulDiv(12, GetDeviceCaps(dc, LOGPIXELSX), 96) + 2;
    // Push buttons lose 4 pixels to their border.
    if (push) room -= 4;
    const std::wstring text = UiDriver::Text(window);
    // Statics and multi-line check boxes wrap within room. Everything else is measured on one line
    // in a width of 0x7FFF, so nothing wraps.
    const bool wraps = (isStatic) || (check && (style & BS_MULTILINE));
    RECT need = {0, 0, wraps ? room : 0x7FFF, 0};
    // With DT_CALCRECT nothing is drawn: need receives the width and height the text takes in the
    // control's own font, selected into the DC above.
    DrawTextW(dc, text.c_str(), -1, &need,
              DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE) |
                  (isStatic && (style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
    // The old font goes back into the DC before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    ++checked;
    // A text wider than room or taller than the client height is reported with both sizes, for
    // example "needs 180x16, has 160x16".
    if (need.right > room || need.bottom > rect.bottom)
      problems.push_back(where_ + ": \"" + Name(window) + "\" needs " + std::to_string(need.right) +
                         "x" + std::to_string(need.bottom) + ", has " + std::to_string(room) + "x" +
                         std::to_string(rect.bottom));
    // Nor may the control itself be cut by the window around it.
    RECT onScreen, parent;
    // The control's screen rectangle is mapped into its parent's client coordinates and compared
    // with the parent's client size; only the right and bottom edges are tested.
    GetWindowRect(window, &onScreen);
    GetClientRect(GetParent(window), &parent);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&onScreen), 2);
    if (onScreen.right > parent.right || onScreen.bottom > parent.bottom)
      problems.push_back(where_ + ": \"" + Name(window) + "\" runs out of its window");
    (void)top;
  }

  // Label of the window being checked, put in front of every problem.
  std::string where_;
  std::vector<HWND> pending_;
};

// The eight language columns the test walks through, each loaded from the table by this name.
const char* const kLanguages[] = {"English", "Czech",   "German", "Spanish",
                                  "French",  "Italian", "Polish", "Russian"};

class TextFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous text source is kept and put back in TearDown.
    previous_ = SetTextSource(&strings_);
    // The long table is written once per test into the temporary folder and reloaded for each
    // language.
    table_ = WriteLongTable(temp.Path());
    fakes.system.currentDirectory = source.Path();
    fakes.system.tempPath = temp.Path() + "\\";
    // Only C: is a known drive, so the disc item queued in the test lies on no drive.
    fakes.drives.drives = {{"C:\\", "SYSTEM"}};
  }
  void TearDown() override {
    // Copies are stopped before the setup object is destroyed.
    if (setup) setup->Copies().Stop();
    setup.reset();
    SetTextSource(previous_);
  }
  void NewSetup(const char* language) {
    // Loads the strings of the long table in that language; if loading fails, the test stops here.
    ASSERT_TRUE(strings_.LoadGlobalTable(table_, language));
    // The previous language's setup is stopped and dropped before a fresh one is made.
    if (setup) setup->Copies().Stop();
    setup.reset();
    SetupServices services = fakes.Services();
    services.messageBoxes = &boxes;
    // Real message boxes, so the cancel question appears as a window whose controls can be
    // measured.
    setup = std::make_unique<CSetupObject>(services, &windows);
    setup->run.appName = "Vantor";
    setup->run.languageName = language;
    setup->Package().sourceDir = source.Path() + "\\";
    setup->productFolder = "Vantor";
    setup->installDir = "C:\\Games\\Vantor\\";
    setup->directxMode = DirectXMode::Dialog;
    setup->totalSize = 1;
    // Two finishing actions, so the result dialog shows check boxes whose captions come from the
    // table.
    setup->finishingActions = {"E:+|D|Vantor.exe|$SETUP_ACTION_LAUNCH",
                               "O:-|D|readme.txt|$SETUP_ACTION_SHOW_README"};
    // Every opt-in part too: the language question, the licence page and
    // the desktop box.
    source.Write("EULA.txt", "Terms.");
    setup->licenseFile = "EULA.txt";
    setup->askLanguage = true;
    setup->askDesktop = true;
  }
  // Replaces every "%0" with the product name, because the uninstaller window is handed finished
  // texts.
  std::string Text(const char* key) {
    std::string text = setup->LocalizedText(key);
    size_t at;
    while ((at = text.find("%0")) != std::string::npos) text.replace(at, 2, "Vantor");
    return text;
  }

  TempDir temp;
  TempDir source;
  FakeServices fakes;
  Win32MessageBoxes boxes;
  Win32SetupWindows windows;
  std::unique_ptr<CSetupObject> setup;

 private:
  StringtableTextSource strings_;
  ITextSource* previous_ = nullptr;
  std::string table_;
};

}  // namespace

TEST_F(TextFitTest, ResolutionIsTheOneAsked) {
  // The helper script names the DPI it set; without that name the test is skipped, not failed.
  const char* expected = std::getenv("GS_EXPECT_DPI");
  if (!expected) GTEST_SKIP() << "GS_EXPECT_DPI names the resolution the prefix was given";
  HDC screen = GetDC(nullptr);
  // LOGPIXELSY of the screen DC is the resolution the prefix is running at.
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(dpi, std::atoi(expected));
}

TEST_F(TextFitTest, EveryWindowInEveryLanguage) {
  // Each language gets its own setup and FitCheck and three driven windows; SCOPED_TRACE puts the
  // language into every failure.
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    NewSetup(language);
    // An item of a disc no drive holds: the copy page stops at the prompt.
    auto cd = std::make_unique<CCdRom>();
    cd->label = "VANTOR_2";
    cd->checkFile = "disc2.id";
    auto item = std::make_unique<CSetupFileItem>(StringList{});
    item->source = "late.dat";
    item->destination = "late.dat";
    item->cd = cd.get();
    setup->cdList.push_back(std::move(cd));
    setup->fileQueue.push_back(std::move(item));

    FitCheck fit;
    const std::string lang = language;
    // Runs on its own thread while RunWizard below holds this thread in the wizard's modal loop;
    // since the driver is built here, it drives this thread's windows.
    UiDriver driver([&](UiDriver& d) {
      HWND question = d.WaitFor([&] { return d.TopWindowWithChild(IDC_LANGUAGE_LIST); },
                                "the language question");
      // On a timeout WaitFor has already recorded a failure, so the script just ends.
      if (!question) return;
      fit.Window(question, lang + " language question");
      d.Press(question, IDOK);
      HWND sheet = d.WaitFor([&] { return d.Sheet(); }, "the wizard");
      if (!sheet) return;
      // The cancel question first, answered No.
      PostMessageW(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
      HWND box = d.WaitFor([&] { return d.MessageBoxWindow(); }, "the cancel question");
      if (box) {
        fit.Window(box, lang + " cancel question");
        d.Press(box, IDNO);
        d.WaitUntil([&] { return !IsWindow(box); }, "the question to close");
      }
      // Five passes at most; the loop ends early on the copy page, which is measured before the
      // break.
      for (int i = 0; i < 5; ++i) {
        HWND page = d.CurrentPage(sheet);
        // Checked once the sheet has settled on the page.
        d.WaitUntil([&] { return IsWindowVisible(page) != 0; }, "the page to show");
        fit.Window(sheet, lang + " page " + std::to_string(i + 1));
        if (GetDlgItem(page, IDC_PROGRESS)) break;
        // The licence page keeps Next disabled until its box is ticked. The click is posted, and
        // the driver waits for Next to be enabled before pressing it.
        if (HWND accept = GetDlgItem(page, IDC_LICENSE_ACCEPT)) {
          PostMessageW(accept, BM_CLICK, 0, 0);
          d.WaitUntil([&] { return IsWindowEnabled(GetDlgItem(sheet, 0x3024)) != 0; },
                      "Next after the licence is accepted");
        }
        d.PressSheetButton(sheet, PSBTN_NEXT);
        d.WaitUntil([&] { return d.CurrentPage(sheet) != page; }, "the next page");
      }
      // The copy page stops at the disc prompt for the item queued above; cancelling the prompt
      // ends the wizard.
      HWND prompt =
          d.WaitFor([&] { return d.TopWindowWithChild(IDC_DISC_PROMPT); }, "the disc prompt");
      if (!prompt) return;
      fit.Window(prompt, lang + " disc prompt");
      d.Press(prompt, IDCANCEL);
      d.WaitUntil([&] { return !IsWindow(sheet); }, "the wizard to finish");
    });
    // Blocks in the wizard until the script has driven it to its end; the script's failures are
    // reported only after Join.
    windows.RunWizard(*setup);
    driver.Join();
    for (const auto& failure : driver.failures) ADD_FAILURE() << failure;

    UiDriver result([&](UiDriver& d) {
      HWND dialog =
          d.WaitFor([&] { return d.TopWindowWithChild(IDC_RESULT_MESSAGE); }, "the result dialog");
      if (!dialog) return;
      fit.Window(dialog, lang + " result dialog");
      d.Press(dialog, IDOK);
      d.WaitUntil([&] { return !IsWindow(dialog); }, "the result dialog to close");
    });
    // Each modal window gets its own driver, started before the call that blocks.
    windows.ShowResultDialog(*setup);
    result.Join();
    for (const auto& failure : result.failures) ADD_FAILURE() << failure;

    // The uninstaller's texts from the loaded long table, with the product name put in.
    const UninstallTexts texts{
        Text("SETUP_STR_UNINSTALL_CAPTION"), Text("SETUP_STR_UNINSTALL_REMOVING"),
        Text("SETUP_STR_UNINSTALL_CANCEL"), Text("SETUP_STR_UNINSTALL_CLOSE")};
    UiDriver uninstall([&](UiDriver& d) {
      HWND window = d.WaitFor([] { return FindWindowW(kUninstallWindowClass, nullptr); },
                              "the uninstaller's window");
      if (!window) return;
      // Its outcome and list, once it has finished.
      d.WaitUntil([&] { return IsWindowVisible(GetDlgItem(window, kUninstallListId)) != 0; },
                  "the list of what was left");
      fit.Window(window, lang + " uninstaller");
      d.Press(window, kUninstallButtonId);
    });
    {
      // The view lives only in this block, so it is destroyed before Join waits for the script.
      Win32UninstallWindow view;
      view.Begin(texts);
      view.Finish(Text("SETUP_STR_UNINSTALL_PARTLY"), {"C:\\Games\\Vantor\\saves"});
    }
    uninstall.Join();
    for (const auto& failure : uninstall.failures) ADD_FAILURE() << failure;

    // More than twelve controls must have been measured for the language, so a walk that checked
    // almost nothing fails.
    EXPECT_GT(fit.checked, 12);
    for (const std::string& problem : fit.problems) ADD_FAILURE() << problem;
  }
}
