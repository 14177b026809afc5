#include "Ui/Win32/Win32Wizard.h"

#include "Ui/Win32/CommonControls.h"

#include <windows.h>
// After <windows.h>:
#include <commctrl.h>
#include <mmsystem.h>
#include <objbase.h>
#include <richedit.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Platform/Win32/SystemLibrary.h"
#include "Platform/Win32/WideText.h"
#include "Setup/Pages/CopyPage.h"
#include "Setup/Pages/DialogIds.h"
#include "Setup/Pages/DirectXPage.h"
#include "Setup/Pages/DirectoryPage.h"
#include "Setup/Pages/LicensePage.h"
#include "Setup/Pages/WindowTree.h"
#include "Setup/Pages/WizardSheet.h"
#include "Setup/SetupObject.h"
#include "Ui/Win32/TextFit.h"
#include "Ui/Win32/Win32Views.h"

namespace {
constexpr UINT_PTR kTickTimer = 100;
constexpr UINT kTickMilliseconds = 100;
// Posted to a page when it became active, to set the buttons and walk the
// texts once the sheet has finished the change.
constexpr UINT kUpdateSheet = WM_APP + 1;
constexpr UINT_PTR kSheetSubclassId = 1;

int TemplateOf(WizardPage page) {
  switch (page) {
    case WizardPage::License:
      return IDD_LICENSE_PAGE;
    case WizardPage::AllUsers:
      return IDD_ALL_USERS_PAGE;
    case WizardPage::Directory:
      return IDD_DIRECTORY_PAGE;
    case WizardPage::DirectX:
      return IDD_DIRECTX_PAGE;
    case WizardPage::Copy:
      return IDD_COPY_PAGE;
  }
  return IDD_ALL_USERS_PAGE;
}

// The caption of a dialog template: after the fixed header of an extended
// template come the menu and the class (each a name or an ordinal), then it.
std::wstring TemplateCaption(int id) {
  HRSRC found = FindResourceW(TemplateModule(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));
  HGLOBAL loaded = found ? LoadResource(TemplateModule(), found) : nullptr;
  const auto* words = loaded ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
  const DWORD size = found ? SizeofResource(TemplateModule(), found) / sizeof(WORD) : 0;
  constexpr DWORD kExtendedHeaderWords = 13;
  if (!words || size <= kExtendedHeaderWords || words[1] != 0xFFFF) return std::wstring();
  DWORD at = kExtendedHeaderWords;
  for (int skip = 0; skip < 2 && at < size; ++skip) {
    if (words[at] == 0xFFFF) {
      at += 2;
    } else {
      while (at < size && words[at]) ++at;
      ++at;
    }
  }
  std::wstring caption;
  while (at < size && words[at]) caption += static_cast<wchar_t>(words[at++]);
  return caption;
}

// Loads a bitmap file, stretched to width × height or at its own size (0 × 0).
HBITMAP LoadBitmapFileW(const std::string& path, int width, int height) {
  return static_cast<HBITMAP>(LoadImageW(nullptr, WideFromUtf8(path).c_str(), IMAGE_BITMAP, width,
                                         height, LR_LOADFROMFILE));
}

class DirectoryView : public IDirPageView {
 public:
  HWND page = nullptr;
  HBITMAP picture = nullptr;

  std::string PathText() override { return WindowTextUtf8(GetDlgItem(page, IDC_DIRECTORY_EDIT)); }
  void SetPathText(const std::string& text) override {
    SetWindowTextUtf8(GetDlgItem(page, IDC_DIRECTORY_EDIT), text);
  }
  void SetSpaceText(const std::string& text) override {
    HWND line = GetDlgItem(page, IDC_SPACE_TEXT);
    if (WindowTextUtf8(line) == text) return;
    SetWindowTextUtf8(line, text);
    // A longer line in another language or for another drive may need a
    // second one.
    if (IsWindowVisible(page)) FitDialogTexts(page);
  }
  bool ShowPicture(const std::string& path, bool stretchToArea) override {
    RECT area;
    if (!ClientRectOf(page, IDC_PICTURE_FRAME, area)) return false;
    HBITMAP bitmap = stretchToArea
                         ? LoadBitmapFileW(path, area.right - area.left, area.bottom - area.top)
                         : LoadBitmapFileW(path, 0, 0);
    if (!bitmap) return false;
    SendDlgItemMessageW(page, IDC_PAGE_PICTURE, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(bitmap));
    MoveWindow(GetDlgItem(page, IDC_PAGE_PICTURE), area.left, area.top, area.right - area.left,
               area.bottom - area.top, TRUE);
    Release();
    picture = bitmap;
    return true;
  }
  void Release() {
    if (picture) DeleteObject(picture);
    picture = nullptr;
  }
};

class CopyView : public ICopyPageView {
 public:
  HWND page = nullptr;
  bool* finished = nullptr;

  void SetProgress(int percent) override {
    SendDlgItemMessageW(page, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  }
  void SetSourceText(const std::string& text) override {
    SetWindowTextUtf8(GetDlgItem(page, IDC_COPY_SOURCE), text);
  }
  void SetDestinationText(const std::string& text) override {
    SetWindowTextUtf8(GetDlgItem(page, IDC_COPY_DESTINATION), text);
  }
  void SetRemainingText(const std::string& text) override {
    SetWindowTextUtf8(GetDlgItem(page, IDC_COPY_REMAINING), text);
  }
  BitmapHandle ShowSlide(BitmapHandle picture) override {
    RECT frame;
    if (!ClientRectOf(page, IDC_SLIDE_FRAME, frame)) return picture;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // The stretched copy replaces the picture; the original goes with it.
    HANDLE stretched =
        CopyImage(static_cast<HANDLE>(picture), IMAGE_BITMAP, width, height, LR_COPYDELETEORG);
    if (!stretched) return picture;
    SendDlgItemMessageW(page, IDC_SLIDE, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(stretched));
    MoveWindow(GetDlgItem(page, IDC_SLIDE), frame.left, frame.top, width, height, TRUE);
    return stretched;
  }
  void PlaySound(const std::string& path) override {
    // No default beep for a missing or broken file: silence.
    if (auto play = SoundPlayer())
      play(WideFromUtf8(path).c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
  }
  void StopSound() override {
    if (auto play = SoundPlayer()) play(nullptr, nullptr, 0);
  }
  // The sound library is not one the system always takes from its own
  // folder, so it is not imported but loaded from there when first needed.
  using PlaySoundFunction = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
  static PlaySoundFunction SoundPlayer() {
    static const PlaySoundFunction play = [] {
      HMODULE library = LoadSystemLibrary(L"winmm.dll");
      return library ? reinterpret_cast<PlaySoundFunction>(
                           reinterpret_cast<void*>(GetProcAddress(library, "PlaySoundW")))
                     : nullptr;
    }();
    return play;
  }
  void StartTimer() override { SetTimer(page, kTickTimer, kTickMilliseconds, nullptr); }
  void StopTimer() override { KillTimer(page, kTickTimer); }
  void ContinueSoon() override { PostMessageW(page, CopyPageNotifier::kWorkerFinished, 0, 0); }
  void FinishWizard() override {
    *finished = true;
    PropSheet_PressButton(GetParent(page), PSBTN_FINISH);
  }
};

class Wizard {
 public:
  Wizard(CSetupObject& setup, CopyPageNotifier& notifier, const std::string* typedDirectory)
      : setup_(setup), sheet_(setup), notifier_(notifier), typedDirectory_(typedDirectory) {}

  bool Run() {
    const auto& kinds = sheet_.Pages();
    if (sheet_.PageIndex(WizardPage::License) < kinds.size()) {
      // Read before any window shows: a licence that cannot be read ends
      // the run with its message, not with an empty page.
      if (!LoadLicense(setup_, license_)) return false;
      // The licence box's class lives in a library the system keeps in its
      // own folder.
      if (!LoadSystemLibrary(L"riched20.dll")) return false;
    }
    pages_.resize(kinds.size());
    std::vector<PROPSHEETPAGEW> sheets(kinds.size());
    // The sheet shows a page's title as its own caption: localized here,
    // so that no caption is ever shown with a key in it.
    std::vector<std::wstring> titles(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
      pages_[i] = {this, kinds[i], i, nullptr, false};
      std::string title = Utf8FromWide(TemplateCaption(TemplateOf(kinds[i])));
      setup_.ExpandLine(title, true);
      titles[i] = WideFromUtf8(title);
      PROPSHEETPAGEW& page = sheets[i];
      page.dwSize = sizeof(page);
      page.dwFlags = PSP_USETITLE;
      page.pszTitle = titles[i].c_str();
      page.hInstance = TemplateModule();
      page.pszTemplate = MAKEINTRESOURCEW(TemplateOf(kinds[i]));
      page.pfnDlgProc = PageProc;
      page.lParam = reinterpret_cast<LPARAM>(&pages_[i]);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_WIZARD | PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = nullptr;
    header.hInstance = TemplateModule();
    header.pszCaption = L"";
    header.nPages = static_cast<UINT>(sheets.size());
    header.nStartPage = 0;
    header.ppsp = sheets.data();
    CommonControls::PropertySheet(&header);
    return finished_ && !cancelled_;
  }

 private:
  struct Page {
    Wizard* wizard;
    WizardPage kind;
    size_t index;
    HWND window;
    bool fitted;
  };

  static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      auto* page = reinterpret_cast<Page*>(reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(page));
      page->window = window;
      return page->wizard->OnInit(*page);
    }
    auto* page = reinterpret_cast<Page*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return page ? page->wizard->OnMessage(*page, message, wParam, lParam) : FALSE;
  }

  static LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR data) {
    auto* wizard = reinterpret_cast<Wizard*>(data);
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
      // The close box asks on every page; a Yes cancels like the button.
      if (wizard->sheet_.OnClose(wizard->copy_.get())) {
        wizard->cancelConfirmed_ = true;
        PropSheet_PressButton(window, PSBTN_CANCEL);
      }
      return 0;
    }
    if (message == WM_ENDSESSION && wParam) {
      // Logging off or shutting down ends the process soon after this
      // returns: undo the run now, as a cancel would, and close quietly.
      if (wizard->copy_) wizard->copy_->Abandon();
      wizard->setup_.AbandonForEndOfSession();
      wizard->cancelConfirmed_ = true;
      PropSheet_PressButton(window, PSBTN_CANCEL);
      return 0;
    }
    if (message == WM_NCDESTROY)
      CommonControls::RemoveSubclass(window, SheetProc, kSheetSubclassId);
    return CommonControls::DefSubclass(window, message, wParam, lParam);
  }

  BOOL OnInit(Page& page) {
    HWND sheetWindow = GetParent(page.window);
    if (!sheetWindow_) {
      sheetWindow_ = sheetWindow;
      CommonControls::SetSubclass(sheetWindow, SheetProc, kSheetSubclassId,
                                  reinterpret_cast<DWORD_PTR>(this));
    }
    switch (page.kind) {
      case WizardPage::License:
        break;
      case WizardPage::AllUsers:
        break;
      case WizardPage::Directory:
        // Only a script that offers the desktop box has it: without it, the
        // page is as it always was.
        if (!setup_.askDesktop)
          DestroyWindow(GetDlgItem(page.window, IDC_DESKTOP_CHECK));
        else
          FrameDesktopBox(page.window);
        SendDlgItemMessageW(page.window, IDC_DIRECTORY_EDIT, EM_LIMITTEXT,
                            DirectoryPageLogic::kMaxPathText, 0);
        directoryView_.page = page.window;
        directory_ = std::make_unique<DirectoryPageLogic>(setup_, directoryView_);
        directory_->Init();
        // The player may still change what the command line gave.
        if (typedDirectory_) {
          directoryView_.SetPathText(*typedDirectory_);
          directory_->PathChanged();
        }
        break;
      case WizardPage::DirectX:
        SetWindowTextUtf8(GetDlgItem(page.window, IDC_DIRECTX_VERSION), DirectXVersionText(setup_));
        break;
      case WizardPage::Copy:
        SendDlgItemMessageW(page.window, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        copyView_.page = page.window;
        copyView_.finished = &finished_;
        copy_ = std::make_unique<CopyPageLogic>(setup_, copyView_);
        notifier_.SetPage(page.window);
        setup_.Copies().SetListener(&notifier_);
        copy_->Init();
        break;
    }
    // The page is still hidden: its texts are set before anyone sees it.
    Win32WindowTree tree;
    LocalizeWindowTree(setup_, tree, page.window);
    if (page.kind == WizardPage::License) ShowLicense(page.window);
    return TRUE;
  }

  // The page's frame ends above the desktop box: it grows to hold it.
  static void FrameDesktopBox(HWND page) {
    RECT box;
    if (!ClientRectOf(page, IDC_DESKTOP_CHECK, box)) return;
    RECT margin = {0, 0, 0, 4};
    MapDialogRect(page, &margin);
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t name[16] = {};
      GetClassNameW(child, name, 16);
      if (_wcsicmp(name, L"Button") != 0 ||
          (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX)
        continue;
      RECT frame;
      GetWindowRect(child, &frame);
      MapWindowPoints(HWND_DESKTOP, page, reinterpret_cast<POINT*>(&frame), 2);
      if (frame.bottom < box.bottom + margin.bottom)
        SetWindowPos(child, nullptr, 0, 0, frame.right - frame.left,
                     box.bottom + margin.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }

  // The licence as written: RTF through the box's own reader, text as it is.
  void ShowLicense(HWND page) {
    HWND box = GetDlgItem(page, IDC_LICENSE_TEXT);
    if (license_.rtf) {
      SETTEXTEX how{ST_DEFAULT, CP_ACP};
      SendMessageW(box, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how),
                   reinterpret_cast<LPARAM>(license_.text.c_str()));
    } else {
      SetWindowTextUtf8(box, license_.text);
    }
    // The box can only be read, but its frame and background say it is a
    // text, not a field to fill in.
    SendMessageW(box, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_WINDOW));
    SendMessageW(box, EM_SETSEL, 0, 0);
  }

  // Fits the texts of a page the first time it shows; when they need more
  // room than the page has, the whole sheet grows, every page with it.
  void FitPage(Page& page) {
    if (page.fitted) return;
    page.fitted = true;
    RECT client;
    GetClientRect(page.window, &client);
    if (client.bottom < pageHeight_)
      SetWindowPos(page.window, nullptr, 0, 0, client.right, pageHeight_,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pageHeight_ = std::max<int>(pageHeight_, client.bottom);
    RECT margin = {0, 0, 0, 7};
    MapDialogRect(page.window, &margin);
    const int needed = FitDialogTexts(page.window) + margin.bottom;
    if (needed > pageHeight_) GrowSheet(needed - pageHeight_);
  }

  void GrowSheet(int delta) {
    pageHeight_ += delta;
    for (HWND child = GetWindow(sheetWindow_, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
      RECT rect;
      GetWindowRect(child, &rect);
      MapWindowPoints(HWND_DESKTOP, sheetWindow_, reinterpret_cast<POINT*>(&rect), 2);
      bool isPage = false;
      for (const Page& page : pages_) isPage = isPage || page.window == child;
      if (isPage)
        SetWindowPos(child, nullptr, 0, 0, rect.right - rect.left, pageHeight_,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      else
        SetWindowPos(child, nullptr, rect.left, rect.top + delta, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT frame;
    GetWindowRect(sheetWindow_, &frame);
    SetWindowPos(sheetWindow_, nullptr, 0, 0, frame.right - frame.left,
                 frame.bottom - frame.top + delta, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    centered_ = false;
  }

  INT_PTR Result(HWND window, LONG_PTR value) {
    SetWindowLongPtrW(window, DWLP_MSGRESULT, value);
    return TRUE;
  }

  INT_PTR OnNotify(Page& page, const NMHDR& header) {
    switch (header.code) {
      case PSN_SETACTIVE: {
        FitPage(page);
        if (!centered_) CenterOnScreen(sheetWindow_);
        centered_ = true;
        LoadChecks(page);
        activeIndex_ = page.index;
        UpdateWizardButtons();
        // Again once the sheet has finished the change: its own start-up and
        // page switch set buttons and title after this notification.
        PostMessageW(page.window, kUpdateSheet, 0, 0);
        return Result(page.window, 0);
      }
      case PSN_WIZNEXT:
        // Next is disabled until the box is ticked; a message that presses it
        // anyway is refused as well.
        if (page.kind == WizardPage::License &&
            IsDlgButtonChecked(page.window, IDC_LICENSE_ACCEPT) != BST_CHECKED)
          return Result(page.window, -1);
        if (page.kind == WizardPage::Directory && !directory_->Next())
          return Result(page.window, -1);  // stay on the page
        StoreChecks(page);
        return Result(page.window, 0);
      case PSN_QUERYCANCEL: {
        if (cancelConfirmed_) {
          cancelled_ = true;
          return Result(page.window, FALSE);
        }
        const bool cancel = sheet_.OnCancel(page.index, copy_.get());
        cancelled_ = cancelled_ || cancel;
        return Result(page.window, cancel ? FALSE : TRUE);
      }
      case PSN_RESET:
        if (!finished_) cancelled_ = true;
        return Result(page.window, 0);
      default:
        return FALSE;
    }
  }

  INT_PTR OnMessage(Page& page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_NOTIFY:
        return OnNotify(page, *reinterpret_cast<NMHDR*>(lParam));
      case WM_COMMAND:
        if (page.kind == WizardPage::License && LOWORD(wParam) == IDC_LICENSE_ACCEPT &&
            HIWORD(wParam) == BN_CLICKED) {
          sheet_.SetLicenseAccepted(IsDlgButtonChecked(page.window, IDC_LICENSE_ACCEPT) ==
                                    BST_CHECKED);
          UpdateWizardButtons();
          return TRUE;
        }
        if (page.kind == WizardPage::Directory && LOWORD(wParam) == IDC_BROWSE &&
            HIWORD(wParam) == BN_CLICKED) {
          Browse(page.window);
          return TRUE;
        }
        if (page.kind == WizardPage::Directory && LOWORD(wParam) == IDC_DIRECTORY_EDIT &&
            HIWORD(wParam) == EN_CHANGE && directory_) {
          directory_->PathChanged();
          return TRUE;
        }
        return FALSE;
      case WM_TIMER:
        if (page.kind == WizardPage::Copy && wParam == kTickTimer && copy_) {
          copy_->Tick();
          return TRUE;
        }
        return FALSE;
      case CopyPageNotifier::kWorkerFinished:
        notifier_.Taken();
        if (page.kind == WizardPage::Copy && copy_) copy_->WorkerFinished();
        return TRUE;
      case kUpdateSheet:
        if (page.index == activeIndex_) UpdateWizardButtons();
        return TRUE;
      case WM_DESTROY:
        if (page.kind == WizardPage::Copy && copy_) {
          notifier_.SetPage(nullptr);
          copy_->OnDestroy();
        }
        if (page.kind == WizardPage::Directory) directoryView_.Release();
        return FALSE;
      default:
        return FALSE;
    }
  }

  // Buttons for the active page, then every text of the sheet and its pages.
  void UpdateWizardButtons() {
    const WizardButtons buttons = sheet_.ButtonsFor(activeIndex_);
    PropSheet_SetWizButtons(sheetWindow_,
                            (buttons.back ? PSWIZB_BACK : 0) | (buttons.next ? PSWIZB_NEXT : 0));
    Win32WindowTree tree;
    LocalizeWindowTree(setup_, tree, sheetWindow_);
  }

  // The check boxes are bound to the model: loaded when their page shows,
  // stored when it is left with Next.
  void LoadChecks(Page& page) {
    if (page.kind == WizardPage::AllUsers)
      CheckDlgButton(page.window, IDC_ALL_USERS_CHECK,
                     setup_.Integration().installForAllUsers ? BST_CHECKED : BST_UNCHECKED);
    if (page.kind == WizardPage::DirectX)
      CheckDlgButton(page.window, IDC_DIRECTX_CHECK,
                     setup_.Integration().installDirectX ? BST_CHECKED : BST_UNCHECKED);
    if (page.kind == WizardPage::Directory && setup_.askDesktop)
      CheckDlgButton(page.window, IDC_DESKTOP_CHECK,
                     setup_.Integration().createDesktopShortcuts ? BST_CHECKED : BST_UNCHECKED);
  }
  void StoreChecks(Page& page) {
    if (page.kind == WizardPage::AllUsers)
      setup_.Integration().installForAllUsers =
          IsDlgButtonChecked(page.window, IDC_ALL_USERS_CHECK) == BST_CHECKED;
    if (page.kind == WizardPage::DirectX)
      setup_.Integration().installDirectX =
          IsDlgButtonChecked(page.window, IDC_DIRECTX_CHECK) == BST_CHECKED;
    if (page.kind == WizardPage::Directory && setup_.askDesktop)
      setup_.Integration().createDesktopShortcuts =
          IsDlgButtonChecked(page.window, IDC_DESKTOP_CHECK) == BST_CHECKED;
  }

  static std::string PathOf(PCIDLIST_ABSOLUTE item) {
    wchar_t path[MAX_PATH] = {};
    if (!item || !SHGetPathFromIDListW(item, path)) return std::string();
    return Utf8FromWide(path);
  }

  static int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data) {
    auto* wizard = reinterpret_cast<Wizard*>(data);
    if (message == BFFM_INITIALIZED) {
      const std::wstring start = WideFromUtf8(wizard->browseStart_);
      SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start.c_str()));
      SendMessageW(browser, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(start.c_str()));
    } else if (message == BFFM_SELCHANGED) {
      const std::string path = PathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam));
      if (!path.empty()) {
        const std::wstring status = WideFromUtf8(wizard->directory_->BrowseStatus(path));
        SendMessageW(browser, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(status.c_str()));
      }
    }
    return 0;
  }

  void Browse(HWND page) {
    browseStart_ = directory_->BrowseStart();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    BROWSEINFOW info{};
    info.hwndOwner = page;
    info.ulFlags = BIF_STATUSTEXT;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(this);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (chosen) {
      directory_->Browsed(PathOf(chosen));
      CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(com)) CoUninitialize();
  }

  CSetupObject& setup_;
  WizardSheetLogic sheet_;
  CopyPageNotifier& notifier_;
  const std::string* typedDirectory_;
  std::vector<Page> pages_;
  HWND sheetWindow_ = nullptr;
  bool finished_ = false;
  bool cancelled_ = false;
  bool cancelConfirmed_ = false;
  bool centered_ = false;
  int pageHeight_ = 0;
  size_t activeIndex_ = 0;
  DirectoryView directoryView_;
  std::unique_ptr<DirectoryPageLogic> directory_;
  std::string browseStart_;
  CopyView copyView_;
  std::unique_ptr<CopyPageLogic> copy_;
  LicenseText license_;
};
}  // namespace

bool RunWin32Wizard(CSetupObject& setup, CopyPageNotifier& notifier,
                    const std::string* typedDirectory) {
  Wizard wizard(setup, notifier, typedDirectory);
  return wizard.Run();
}
