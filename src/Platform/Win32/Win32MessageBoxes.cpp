#include "Platform/Win32/Win32Services.h"
#include "Platform/Win32/WideText.h"

int Win32MessageBoxes::Show(const std::string &text, const std::string &caption, unsigned type) {
  // Owned by the thread's active window (the wizard, when it is open) so the
  // box stays on top of it and disables it while shown.
  // Texts are UTF-8: the wide box shows every language's letters.
  return ::MessageBoxW(GetActiveWindow(), WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(),
                       type);
}

// Nested begin/end pairs keep the wait cursor until the outermost end, which
// puts back the cursor that was there before the first begin.
void Win32MessageBoxes::BeginWaitCursor() {
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  HCURSOR previous = SetCursor(wait);
  if (waitDepth_++ == 0) previousCursor_ = previous;
}

void Win32MessageBoxes::EndWaitCursor() {
  if (waitDepth_ == 0) return;
  if (--waitDepth_ == 0) SetCursor(previousCursor_);
}
