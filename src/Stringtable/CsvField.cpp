#include "Stringtable/Stringtable.h"

namespace {
// What the C library's isspace counts as white space, without the line ends.
bool IsFieldBlank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool EndsPlainField(int c) { return c < 0 || c == ',' || c == '\r' || c == '\n'; }

// Leaves a line end for the caller, consumes a comma.
void PutBackLineEnd(QIStream& in, int c) {
  if (c == '\r' || c == '\n') in.Unget();
}
}  // namespace

SharedString ReadCsvField(QIStream& in) {
  char text[kCsvFieldMax];
  int length = 0;
  auto keep = [&](int c) {
    if (length < kCsvFieldMax) text[length++] = static_cast<char>(c);
  };

  int c = in.Get();
  while (IsFieldBlank(c)) c = in.Get();
  if (c < 0) return SharedString();

  if (c == '"') {
    for (;;) {
      c = in.Get();
      if (c < 0) break;
      if (c != '"') {
        keep(c);
        continue;
      }
      c = in.Get();
      if (c == '"') {
        keep('"');
        continue;
      }
      // The closing quote: whatever follows it in the field is dropped.
      while (!EndsPlainField(c)) c = in.Get();
      PutBackLineEnd(in, c);
      break;
    }
  } else {
    while (!EndsPlainField(c)) {
      keep(c);
      c = in.Get();
    }
    PutBackLineEnd(in, c);
  }
  return length > 0 ? SharedString(text, length) : SharedString();
}
