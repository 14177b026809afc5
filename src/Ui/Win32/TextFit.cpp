/*
 * Fits a dialog's control texts by measuring them in each control's font. Fitter collects the
 * visible children with a kind, a client-relative rectangle and their text, sorted by top. Labels,
 * check boxes and push buttons are then fitted in that order: they widen rightwards, buttons may
 * grow leftwards, or they wrap and grow downwards while neighbours give way. Changes stay in the
 * Items until Run moves each changed window once.
 */
#include "Ui/Win32/TextFit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum class Kind { Label, PathLine, Check, Push, Group, Edit, Other };

struct Item {
  HWND window;
  Kind kind;
  RECT rect;
  std::wstring text;
  bool moved = false;
};

// Any static with an ellipsis style is a path line, whatever its type, and other non-text static
// types are Other. Every button that is neither a push button nor a group box, radio buttons
// included, counts as a check box.
Kind KindOf(HWND window) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  if (_wcsicmp(name, L"Static") == 0) {
    if (style & SS_ELLIPSISMASK) return Kind::PathLine;
    switch (style & SS_TYPEMASK) {
      case SS_LEFT:
      case SS_CENTER:
      case SS_RIGHT:
      case SS_LEFTNOWORDWRAP:
      case SS_SIMPLE:
        return Kind::Label;
      default:
        return Kind::Other;
    }
  }
  if (_wcsicmp(name, L"Button") == 0) {
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
        return Kind::Push;
      case BS_GROUPBOX:
        return Kind::Group;
      default:
        return Kind::Check;
    }
  }
  if (_wcsicmp(name, L"Edit") == 0) return Kind::Edit;
  return Kind::Other;
}

// The buffer is then cut to what was actually copied, so a failed call gives an empty string.
std::wstring TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(window, &text[0], length + 1))));
  return text;
}

// Measures texts in one control's font.
class Measure {
 public:
  // The control's font goes into the window DC so sizes match what the control draws. Only labels
  // honour SS_NOPREFIX, so elsewhere an ampersand is measured as a hidden prefix mark.
  explicit Measure(HWND window) : window_(window), dc_(GetDC(window)) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (font) old_ = SelectObject(dc_, font);
    GetTextMetricsW(dc_, &metrics_);
    noPrefix_ = KindOf(window) == Kind::Label && (GetWindowLongW(window, GWL_STYLE) & SS_NOPREFIX);
  }
  ~Measure() {
    if (old_) SelectObject(dc_, old_);
    ReleaseDC(window_, dc_);
  }
  // The text on one line.
  SIZE Line(const std::wstring& text) const { return Calc(text, DT_SINGLELINE, 0x7FFF); }
  // The text broken at words within width.
  SIZE Wrapped(const std::wstring& text, int width) const {
    return Calc(text, DT_WORDBREAK, std::max(1, width));
  }
  // What a control adds around its text: the box of a check box, the frame
  // and margins of a button.
  int Extra(Kind kind) const {
    // Scales 96-dpi sizes with MulDiv, which rounds. At 144 dpi a check box adds MulDiv(13, 144,
    // 96) = 20 plus the average character width.
    const int dpi = GetDeviceCaps(dc_, LOGPIXELSX);
    if (kind == Kind::Check) return MulDiv(13, dpi, 96) + metrics_.tmAveCharWidth;
    if (kind == Kind::Push) return 2 * metrics_.tmAveCharWidth + MulDiv(6, dpi, 96);
    return 0;
  }
  int LineHeight() const { return metrics_.tmHeight; }

 private:
  SIZE Calc(const std::wstring& text, UINT format, int width) const {
    RECT rect = {0, 0, width, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &rect,
              format | DT_CALCRECT | DT_EXPANDTABS | (noPrefix_ ? DT_NOPREFIX : 0));
    return {rect.right - rect.left, rect.bottom - rect.top};
  }
  HWND window_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
  TEXTMETRICW metrics_{};
  bool noPrefix_ = false;
};

bool Overlap(LONG a0, LONG a1, LONG b0, LONG b1) { return a0 < b1 && b0 < a1; }
bool SameRow(const RECT& a, const RECT& b) { return Overlap(a.top, a.bottom, b.top, b.bottom); }
bool Contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

class Fitter {
 public:
  explicit Fitter(HWND dialog) : dialog_(dialog) {
    GetClientRect(dialog, &client_);
    RECT units = {4, 0, 7, 0};  // a gap and a margin in dialog units
    MapDialogRect(dialog, &units);
    gap_ = std::max(2L, units.left);
    margin_ = std::max(4L, units.right);
    // Hidden children are left out entirely: they are never moved, and they never push or limit
    // other controls.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (!(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)) continue;
      Item item{child, KindOf(child), {}, TextOf(child)};
      GetWindowRect(child, &item.rect);
      MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&item.rect), 2);
      items_.push_back(item);
    }
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return a.rect.top < b.rect.top; });
  }

  // Fitting from the top down lets a growing item push later ones down before they are fitted. The
  // returned bottom counts every item, moved or not.
  int Run() {
    for (size_t i = 0; i < items_.size(); ++i) Fit(i);
    int bottom = 0;
    for (Item& item : items_) {
      if (item.moved)
        MoveWindow(item.window, item.rect.left, item.rect.top, item.rect.right - item.rect.left,
                   item.rect.bottom - item.rect.top, FALSE);
      bottom = std::max(bottom, static_cast<int>(item.rect.bottom));
    }
    return bottom;
  }

 private:
  bool Fits(Kind kind) const {
    return kind == Kind::Label || kind == Kind::Check || kind == Kind::Push;
  }

  // What a neighbour on the right must keep: its own text, or a third of
  // an edit box or path line.
  LONG MinimumWidth(const Item& item) const {
    // For example, a label 120 wide whose line needs 80 keeps 80, and an edit box 150 wide keeps
    // 50.
    if (item.kind == Kind::Edit || item.kind == Kind::PathLine)
      return (item.rect.right - item.rect.left) / 3;
    if (!Fits(item.kind) || item.text.empty()) return item.rect.right - item.rect.left;
    Measure measure(item.window);
    return std::min<LONG>(item.rect.right - item.rect.left,
                          measure.Line(item.text).cx + measure.Extra(item.kind));
  }

  // How far right item i may reach: the margin of the dialog or of the
  // group box around it, or what its right-hand neighbours must keep.
  LONG RightLimit(size_t i) const {
    // A right-hand neighbour shares the row and starts at or beyond this item's right edge, with
    // one pixel of slack. A neighbour from 110 to 200 that must keep 60, with a gap of 6, gives a
    // limit of 134.
    const RECT& rect = items_[i].rect;
    LONG limit = client_.right - margin_;
    for (size_t j = 0; j < items_.size(); ++j) {
      if (j == i) continue;
      const Item& other = items_[j];
      if (other.kind == Kind::Group && Contains(other.rect, rect)) {
        limit = std::min(limit, other.rect.right - margin_);
      } else if (other.kind != Kind::Group && SameRow(rect, other.rect) &&
                 other.rect.left >= rect.right - 1) {
        limit = std::min(limit, other.rect.right - MinimumWidth(other) - gap_);
      }
    }
    return limit;
  }

  // A neighbour that starts inside the new edge plus the gap, and reaches past the new edge, is
  // cut from the left to start one gap after it. Group boxes are left alone.
  void SetRight(size_t i, LONG right) {
    Item& item = items_[i];
    item.rect.right = right;
    item.moved = true;
    // Neighbours on the row give way.
    for (Item& other : items_)
      if (&other != &item && other.kind != Kind::Group && SameRow(item.rect, other.rect) &&
          other.rect.left < right + gap_ && other.rect.left > item.rect.left &&
          other.rect.right > right) {
        other.rect.left = right + gap_;
        other.moved = true;
      }
  }

  // A button out of room on the right grows to the left, into free room or
  // taking it from an edit box there.
  void GrowLeft(size_t i, LONG width) {
    // Each same-row control wholly to the left bounds the new left edge: one gap after it, or for
    // an edit box one gap after the third it keeps. A button at 200..260 needing 90 aims for 170.
    // An edit box at 20..190 would allow 82, so the button starts at 170 and the edit box now ends
    // at 164.
    Item& item = items_[i];
    LONG left = std::max(item.rect.right - width, margin_);
    for (const Item& other : items_) {
      if (&other == &item || other.kind == Kind::Group || !SameRow(item.rect, other.rect) ||
          other.rect.right > item.rect.left)
        continue;
      left = std::max(left, other.kind == Kind::Edit ? other.rect.left + MinimumWidth(other) + gap_
                                                     : other.rect.right + gap_);
    }
    if (left >= item.rect.left) return;
    item.rect.left = left;
    item.moved = true;
    for (Item& other : items_)
      if (other.kind == Kind::Edit && SameRow(item.rect, other.rect) &&
          other.rect.right > left - gap_ && other.rect.left < left) {
        other.rect.right = left - gap_;
        other.moved = true;
      }
  }

  // Group boxes spanning the item's old extent grow by the same amount. Every control whose top is
  // at or below the old bottom, in any column, moves down. A label from 40 to 52 needing 36 grows
  // by 24, and a control at 60 moves to 84.
  void Grow(size_t i, LONG height) {
    Item& item = items_[i];
    const LONG oldBottom = item.rect.bottom;
    const LONG delta = height - (item.rect.bottom - item.rect.top);
    if (delta <= 0) return;
    item.rect.bottom += delta;
    item.moved = true;
    for (Item& other : items_) {
      if (&other == &item) continue;
      if (other.kind == Kind::Group && other.rect.top <= item.rect.top &&
          other.rect.bottom >= oldBottom) {
        other.rect.bottom += delta;
      } else if (other.rect.top >= oldBottom - 1) {
        OffsetRect(&other.rect, 0, delta);
      } else {
        continue;
      }
      other.moved = true;
    }
  }

  // A push button that fits stays as it is, and another item that fits only grows downward when
  // its wrapped text is taller. Otherwise the item widens to its need within RightLimit, or else
  // to the limit. After that a button grows left, and anything else switches to a wrapping style
  // and grows to its wrapped height, at least one line.
  void Fit(size_t i) {
    Item& item = items_[i];
    if (!Fits(item.kind) || item.text.empty()) return;
    Measure measure(item.window);
    const LONG extra = measure.Extra(item.kind);
    const SIZE line = measure.Line(item.text);
    const LONG width = item.rect.right - item.rect.left;
    const LONG height = item.rect.bottom - item.rect.top;
    const LONG need = line.cx + extra;
    if (need <= width) {
      if (item.kind == Kind::Push) return;
      // One line that fits across may still be wrapped into more lines
      // than the control is high (a label of several sentences).
      const SIZE wrapped = measure.Wrapped(item.text, width - extra);
      if (wrapped.cy > height) Grow(i, wrapped.cy);
      return;
    }
    const LONG limit = RightLimit(i);
    if (item.rect.left + need <= limit) {
      SetRight(i, item.rect.left + need);
      return;
    }
    if (limit > item.rect.right) SetRight(i, limit);
    if (item.kind == Kind::Push) {
      GrowLeft(i, need);
      return;
    }
    // Wraps at words, on as many lines as it takes.
    const LONG style = GetWindowLongW(item.window, GWL_STYLE);
    if (item.kind == Kind::Check) {
      SetWindowLongW(item.window, GWL_STYLE, style | BS_MULTILINE);
    } else if ((style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP || (style & SS_TYPEMASK) == SS_SIMPLE) {
      // Centred and right-aligned statics already wrap, so only the no-wrap and simple types
      // become left-aligned wrapping.
      SetWindowLongW(item.window, GWL_STYLE, (style & ~SS_TYPEMASK) | SS_LEFT);
    }
    const SIZE wrapped = measure.Wrapped(item.text, item.rect.right - item.rect.left - extra);
    Grow(i, std::max<LONG>(wrapped.cy, measure.LineHeight()));
  }

  HWND dialog_;
  RECT client_{};
  LONG gap_ = 4, margin_ = 8;
  std::vector<Item> items_;
};

}  // namespace

int FitDialogTexts(HWND dialog) {
  Fitter fitter(dialog);
  const int bottom = fitter.Run();
  InvalidateRect(dialog, nullptr, TRUE);
  return bottom;
}

// Only ever grows the dialog. The client shortfall is added to the outer height so the frame keeps
// its size: a 300-high client needing 340 turns a 340-high window into 380.
void GrowClientTo(HWND dialog, int height) {
  RECT client;
  GetClientRect(dialog, &client);
  if (client.bottom >= height) return;
  RECT window;
  GetWindowRect(dialog, &window);
  SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left,
               window.bottom - window.top + height - client.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
