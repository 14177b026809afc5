#include <cstdio>

#include "Platform/Posix/PosixServices.h"

namespace {

// Button sets of a message box type (its low four bits) and the answer given
// here: the box's first button, as Enter would choose.
int FirstButton(unsigned type) {
  switch (type & 0xF) {
    case 0x2:  // abort, retry, ignore
      return 3;
    case 0x3:  // yes, no, cancel
    case kMbYesNo:
      return kIdYes;
    case 0x5:  // retry, cancel
    case 0x6:  // cancel, try again, continue
      return kIdCancel;
    default:  // OK; OK, cancel
      return kIdOk;
  }
}

std::string OneLine(std::string text) {
  for (char &c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

// No windows natively: the box becomes one line on standard error and is
// answered at once.
int PosixMessageBoxes::Show(const std::string &text, const std::string &caption, unsigned type) {
  std::fprintf(stderr, "[%s] %s\n", OneLine(caption).c_str(), OneLine(text).c_str());
  return FirstButton(type);
}
