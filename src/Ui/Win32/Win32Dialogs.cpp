// The modal result dialog and the insert-disc prompt.
#include <windows.h>
// After <windows.h>:
#include <commctrl.h>

#include "Setup/Pages/DialogIds.h"
#include "Setup/Pages/DiscPrompt.h"
#include "Setup/Pages/ResultDialog.h"
#include "Setup/SetupObject.h"
#include "Ui/Win32/Win32SetupWindows.h"
#include "Ui/Win32/Win32Views.h"
#include "Ui/Win32/Win32Wizard.h"

namespace {
constexpr UINT_PTR kDiscTimer = 1;

struct ResultDialogState {
  CSetupObject* setup;
  Win32DialogControls* controls;
  ResultDialogLogic* logic;
};

INT_PTR CALLBACK ResultDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* setup = reinterpret_cast<CSetupObject*>(lParam);
      auto* state = new ResultDialogState{setup, new Win32DialogControls(dialog), nullptr};
      static Win32WindowTree tree;
      state->logic = new ResultDialogLogic(*setup, *state->controls, tree, dialog);
      SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
      state->logic->Init();
      CenterOnScreen(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* state = reinterpret_cast<ResultDialogState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
      if (LOWORD(wParam) == IDOK) {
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
      SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

struct DiscPromptState {
  CSetupObject* setup;
  const CCdRom* cd;
  std::string* root;
  Win32DialogControls* controls = nullptr;
  DiscPromptLogic* logic = nullptr;
};

INT_PTR CALLBACK DiscPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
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
}  // namespace

Win32SetupWindows::Win32SetupWindows() : notifier_(std::make_shared<CopyPageNotifier>()) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
}

Win32SetupWindows::~Win32SetupWindows() = default;

bool Win32SetupWindows::RunWizard(CSetupObject& setup) {
  const bool finished = RunWin32Wizard(setup, *notifier_);
  // Whatever worker is still running is stopped before anything else runs.
  setup.Copies().Stop();
  setup.Copies().SetListener(nullptr);
  return finished;
}

void Win32SetupWindows::ShowResultDialog(CSetupObject& setup) {
  DialogBoxParamW(TemplateModule(), MAKEINTRESOURCEW(IDD_RESULT), nullptr, ResultDialogProc,
                  reinterpret_cast<LPARAM>(&setup));
}

int Win32SetupWindows::InsertDisc(CSetupObject& setup, const CCdRom& cd, std::string& root) {
  DiscPromptState state{&setup, &cd, &root};
  // Over the wizard, which it keeps disabled while it is open.
  const INT_PTR answer =
      DialogBoxParamW(TemplateModule(), MAKEINTRESOURCEW(IDD_INSERT_DISC), GetActiveWindow(),
                      DiscPromptProc, reinterpret_cast<LPARAM>(&state));
  return answer == IDOK ? kIdOk : kIdCancel;
}
