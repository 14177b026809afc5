#pragma once
// Makes every text of a dialog fit its control, measured with the control's
// own font: a label, check box or button too small for its text is widened
// as far as its row allows (pushing an edit box or a path line beside it),
// and a label or check box that still does not fit wraps onto more lines,
// moving what lies below it down. Run after the texts are set and before
// the dialog is shown; a later change of text runs it again.
#include <windows.h>

// The bottom of the dialog's content after fitting, in client pixels.
int FitDialogTexts(HWND dialog);
// Makes the dialog's client area at least this high, keeping its top-left
// corner and width.
void GrowClientTo(HWND dialog, int height);
