// The modal result dialog and the insert-disc prompt.
#include <windows.h>
// After <windows.h>:
#include <commctrl.h>

#include "Setup/Pages/DialogIds.h"
#include "Setup/Pages/DiscPrompt.h"
#include "Setup/Pages/LanguageQuestion.h"
#include "Setup/Pages/WindowTree.h"
#include "Setup/Pages/ResultDialog.h"
#include "Platform/Win32/WideText.h"
#include "Setup/Localization.h"
#include "Setup/SetupObject.h"
#include "Ui/Win32/CommonControls.h"
#include "Ui/Win32/TextFit.h"
#include "Ui/Win32/Win32SetupWindows.h"
#include "Ui/Win32/Win32Views.h"
#include "Ui/Win32/Win32Wizard.h"

namespace {
// The timer that polls for the disc while the prompt is open, set in WM_INITDIALOG and killed in
// WM_DESTROY.
constexpr UINT_PTR kDiscTimer = 1;

// Texts fitted, and the dialog as high as its content and a margin below.
void FitAndGrow(HWND dialog, int marginPixels) {
  GrowClientTo(dialog, FitDialogTexts(dialog) + marginPixels);
}

// Converts a vertical distance in dialog units into client pixels for this dialog's font:
// MapDialogRect scales the bottom of a rectangle starting at 0, so the bottom is the pixel height.
int DialogUnitsDown(HWND dialog, int units) {
  RECT rect = {0, 0, 0, units};
  MapDialogRect(dialog, &rect);
  return rect.bottom;
}

// Allocated per result dialog in WM_INITDIALOG and freed, with its controls and logic, in
// WM_NCDESTROY, the last message the dialog receives.
struct ResultDialogState {
  CSetupObject* setup;
  Win32DialogControls* controls;
  ResultDialogLogic* logic;
};

INT_PTR CALLBACK ResultDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // lParam is the setup object that ShowResultDialog handed to DialogBoxParamW.
      auto* setup = reinterpret_cast<CSetupObject*>(lParam);
      auto* state = new ResultDialogState{setup, new Win32DialogControls(dialog), nullptr};
      // Win32WindowTree holds no data, so one instance serves every result dialog.
      static Win32WindowTree tree;
      state->logic = new ResultDialogLogic(*setup, *state->controls, tree, dialog);
      // Stored before Init, so a command raised by what Init does already finds the state.
      SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
      state->logic->Init();
      // Fitted after Init has set the texts, and centred after fitting, which can change the
      // height.
      FitAndGrow(dialog, ResultDialogLogic::kGap);
      CenterOnScreen(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* state = reinterpret_cast<ResultDialogState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
      if (LOWORD(wParam) == IDOK) {
        // Only OK stores the choices; Cancel below ends without them.
        if (state) state->logic->StoreChoices();
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {  // the close box or Esc: nothing is chosen
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    case WM_NCDESTROY: {
      auto* state = reinterpret_cast<ResultDialogState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
      if (state) {
        delete state->logic;
        delete state->controls;
        delete state;
      }
      // Cleared so that no later lookup reaches the freed state.
      SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Owned by InsertDisc on its stack; the dialog only creates and frees the controls and logic it
// points to, and the chosen root reaches the caller through root.
struct DiscPromptState {
  CSetupObject* setup;
  const CCdRom* cd;
  std::string* root;
  Win32DialogControls* controls = nullptr;
  DiscPromptLogic* logic = nullptr;
};

INT_PTR CALLBACK DiscPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages before WM_INITDIALOG, which replaces it with lParam.
  auto* state = reinterpret_cast<DiscPromptState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<DiscPromptState*>(lParam);
      SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
      static Win32WindowTree tree;
      state->controls = new Win32DialogControls(dialog);
      state->logic = new DiscPromptLogic(*state->setup, *state->cd, *state->root, *state->controls,
                                         tree, dialog);
      state->logic->Init();
      FitAndGrow(dialog, DialogUnitsDown(dialog, 7));
      CenterOnScreen(dialog);
      // Polling starts once the layout is done; a tick on which the logic answers true closes the
      // prompt as OK.
      SetTimer(dialog, kDiscTimer, DiscPromptLogic::kPollMilliseconds, nullptr);
      return TRUE;
    }
    case WM_TIMER:
      if (state && state->logic->OnTimer()) EndDialog(dialog, IDOK);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    // The pointers are nulled because the state lives on in the caller after the dialog is gone.
    case WM_DESTROY:
      KillTimer(dialog, kDiscTimer);
      if (state) {
        delete state->logic;
        delete state->controls;
        state->logic = nullptr;
        state->controls = nullptr;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
struct LanguageDialogState {
  CSetupObject* setup;
  const LanguageQuestion* question;
  // Starts as the question's selection and changes only to a valid list index on OK.
  size_t chosen;
};

INT_PTR CALLBACK LanguageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<LanguageDialogState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<LanguageDialogState*>(lParam);
      SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
      // Localizes the dialog's own texts before the list is filled, so the language names are left
      // as they are.
      Win32WindowTree tree;
      LocalizeWindowTree(*state->setup, tree, dialog);
      HWND list = GetDlgItem(dialog, IDC_LANGUAGE_LIST);
      // Each language in its own name: a player finds his own whatever the
      // system speaks.
      for (const LanguageInfo* language : state->question->languages)
        SendMessageW(list, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(WideFromUtf8(language->ownName).c_str()));
      SendMessageW(list, LB_SETCURSEL, state->question->selected, 0);
      FitAndGrow(dialog, DialogUnitsDown(dialog, 7));
      CenterOnScreen(dialog);
      SetFocus(list);
      // FALSE because SetFocus already chose the focus; TRUE would move it to the first tab stop.
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      // A double-click on an entry counts as OK.
      const bool picked = LOWORD(wParam) == IDOK ||
                          (LOWORD(wParam) == IDC_LANGUAGE_LIST && HIWORD(wParam) == LBN_DBLCLK);
      if (picked && state) {
        const LRESULT index = SendDlgItemMessageW(dialog, IDC_LANGUAGE_LIST, LB_GETCURSEL, 0, 0);
        // LB_GETCURSEL gives -1 when nothing is selected, and chosen then keeps its starting
        // value.
        if (index >= 0 && static_cast<size_t>(index) < state->question->languages.size())
          state->chosen = static_cast<size_t>(index);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// The language question before the wizard; false when it was cancelled.
bool AskForLanguage(CSetupObject& setup) {
  LanguageQuestion question;
  ITextSource* texts = GTextSource();
  // With no text source, or when AskLanguage finds no question to ask, the run goes on without the
  // dialog.
  if (!texts || !AskLanguage(setup, setup.run, texts->TableLanguages(), question)) return true;
  LanguageDialogState state{&setup, &question, question.selected};
  const INT_PTR answer = DialogBoxParamW(TemplateModule(), MAKEINTRESOURCEW(IDD_LANGUAGE), nullptr,
                                         LanguageDialogProc, reinterpret_cast<LPARAM>(&state));
  // Cancel, Esc, the close box and a dialog that failed to open (-1) all end the run before the
  // wizard.
  if (answer != IDOK) return false;
  setup.SwitchLanguage(*question.languages[state.chosen]);
  return true;
}
}  // namespace

namespace {
// Before the first window that uses them, never in a run that shows none.
void NeedCommonControls() { CommonControls::Init(ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS); }
}  // namespace

Win32SetupWindows::Win32SetupWindows() : notifier_(std::make_shared<CopyPageNotifier>()) {}

Win32SetupWindows::~Win32SetupWindows() = default;

bool Win32SetupWindows::RunWizard(CSetupObject& setup) {
  NeedCommonControls();
  if (!AskForLanguage(setup)) return false;
  // The wizard gets a directory only after SetInstallDir has been called.
  const bool finished = RunWin32Wizard(setup, *notifier_, hasInstallDir_ ? &installDir_ : nullptr);
  // Whatever worker is still running is stopped before anything else runs.
  setup.Copies().Stop();
  // The copy list stops reporting to the notifier once the wizard, whose copy page it served, has
  // closed.
  setup.Copies().SetListener(nullptr);
  return finished;
}

void Win32SetupWindows::ShowResultDialog(CSetupObject& setup) {
  NeedCommonControls();
  DialogBoxParamW(TemplateModule(), MAKEINTRESOURCEW(IDD_RESULT), nullptr, ResultDialogProc,
                  reinterpret_cast<LPARAM>(&setup));
}

// kIdOk only for IDOK; Cancel, the close box and a failed dialog all give kIdCancel.
int Win32SetupWindows::InsertDisc(CSetupObject& setup, const CCdRom& cd, std::string& root) {
  NeedCommonControls();
  DiscPromptState state{&setup, &cd, &root};
  // Over the wizard, which it keeps disabled while it is open.
  const INT_PTR answer =
      DialogBoxParamW(TemplateModule(), MAKEINTRESOURCEW(IDD_INSERT_DISC), GetActiveWindow(),
                      DiscPromptProc, reinterpret_cast<LPARAM>(&state));
  return answer == IDOK ? kIdOk : kIdCancel;
}
