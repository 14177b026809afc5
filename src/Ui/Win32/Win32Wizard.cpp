#include "Ui/Win32/Win32Wizard.h"

#include <windows.h>
// After <windows.h>:
#include <commctrl.h>
#include <mmsystem.h>
#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "Platform/Win32/SystemLibrary.h"
#include "Platform/Win32/WideText.h"
#include "Setup/Pages/CopyPage.h"
#include "Setup/Pages/DialogIds.h"
#include "Setup/Pages/DirectXPage.h"
#include "Setup/Pages/DirectoryPage.h"
#include "Setup/Pages/WindowTree.h"
#include "Setup/Pages/WizardSheet.h"
#include "Setup/SetupObject.h"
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
  Wizard(CSetupObject& setup, CopyPageNotifier& notifier)
      : setup_(setup), sheet_(setup), notifier_(notifier) {}

  bool Run() {
    const auto& kinds = sheet_.Pages();
    pages_.resize(kinds.size());
    std::vector<PROPSHEETPAGEW> sheets(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
      pages_[i] = {this, kinds[i], i, nullptr};
      PROPSHEETPAGEW& page = sheets[i];
      page.dwSize = sizeof(page);
      page.dwFlags = PSP_DEFAULT;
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
    PropertySheetW(&header);
    return finished_ && !cancelled_;
  }

 private:
  struct Page {
    Wizard* wizard;
    WizardPage kind;
    size_t index;
    HWND window;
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
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, SheetProc, kSheetSubclassId);
    return DefSubclassProc(window, message, wParam, lParam);
  }

  BOOL OnInit(Page& page) {
    HWND sheetWindow = GetParent(page.window);
    if (!sheetWindow_) {
      sheetWindow_ = sheetWindow;
      SetWindowSubclass(sheetWindow, SheetProc, kSheetSubclassId,
                        reinterpret_cast<DWORD_PTR>(this));
    }
    switch (page.kind) {
      case WizardPage::AllUsers:
        break;
      case WizardPage::Directory:
        SendDlgItemMessageW(page.window, IDC_DIRECTORY_EDIT, EM_LIMITTEXT,
                            DirectoryPageLogic::kMaxPathText, 0);
        directoryView_.page = page.window;
        directory_ = std::make_unique<DirectoryPageLogic>(setup_, directoryView_);
        directory_->Init();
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
    return TRUE;
  }

  INT_PTR Result(HWND window, LONG_PTR value) {
    SetWindowLongPtrW(window, DWLP_MSGRESULT, value);
    return TRUE;
  }

  INT_PTR OnNotify(Page& page, const NMHDR& header) {
    switch (header.code) {
      case PSN_SETACTIVE: {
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
        if (page.kind == WizardPage::Directory && LOWORD(wParam) == IDC_BROWSE &&
            HIWORD(wParam) == BN_CLICKED) {
          Browse(page.window);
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
                     setup_.installForAllUsers ? BST_CHECKED : BST_UNCHECKED);
    if (page.kind == WizardPage::DirectX)
      CheckDlgButton(page.window, IDC_DIRECTX_CHECK,
                     setup_.installDirectX ? BST_CHECKED : BST_UNCHECKED);
  }
  void StoreChecks(Page& page) {
    if (page.kind == WizardPage::AllUsers)
      setup_.installForAllUsers =
          IsDlgButtonChecked(page.window, IDC_ALL_USERS_CHECK) == BST_CHECKED;
    if (page.kind == WizardPage::DirectX)
      setup_.installDirectX = IsDlgButtonChecked(page.window, IDC_DIRECTX_CHECK) == BST_CHECKED;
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
  std::vector<Page> pages_;
  HWND sheetWindow_ = nullptr;
  bool finished_ = false;
  bool cancelled_ = false;
  bool cancelConfirmed_ = false;
  bool centered_ = false;
  size_t activeIndex_ = 0;
  DirectoryView directoryView_;
  std::unique_ptr<DirectoryPageLogic> directory_;
  std::string browseStart_;
  CopyView copyView_;
  std::unique_ptr<CopyPageLogic> copy_;
};
}  // namespace

bool RunWin32Wizard(CSetupObject& setup, CopyPageNotifier& notifier) {
  Wizard wizard(setup, notifier);
  return wizard.Run();
}
