/*
 * Converts a Game Explorer instance GUID to and from its braced log text. FormatGuid pads each
 * field with blanks through printf widths. ParseGuid reads eleven fixed-width hex fields and skips
 * blanks before the digits, so both the blank-filled and the zero-filled forms read back.
 */
#include "Undo/GuidText.h"

#include <cstdio>

std::string FormatGuid(const InstanceGuid& g) {
  char text[64];
  // The widths give 38 characters in all, the length ParseGuid requires; a data2 of 0x1A prints as
  // "  1A".
  std::snprintf(text, sizeof text, "{%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X}", g.data1, g.data2,
                g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5],
                g.data4[6], g.data4[7]);
  return text;
}

bool ParseGuid(const std::string& text, InstanceGuid& guid) {
  // Fixed field widths, so that blank-filled fields read back as written.
  static const int kWidths[] = {8, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2};
  static const bool kDashAfter[] = {true,  true,  true,  false, true, false,
                                    false, false, false, false, false};
  // With the length fixed at 38, every substr and dash test below stays inside the text.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  unsigned long values[11];
  size_t pos = 1;
  for (int i = 0; i < 11; ++i) {
    const std::string field = text.substr(pos, static_cast<size_t>(kWidths[i]));
    unsigned long value = 0;
    bool digits = false;
    for (char c : field) {
      // Blanks are skipped only before the first digit: "  1A" reads as 0x1A, while "1 A" fails at
      // the blank.
      if (c == ' ' && !digits) continue;
      int digit;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else
        return false;
      value = value * 16 + static_cast<unsigned long>(digit);
      digits = true;
    }
    // A field made only of blanks carries no value and is rejected.
    if (!digits) return false;
    values[i] = value;
    pos += static_cast<size_t>(kWidths[i]);
    if (kDashAfter[i]) {
      if (text[pos] != '-') return false;
      ++pos;
    }
  }
  guid.data1 = static_cast<uint32_t>(values[0]);
  guid.data2 = static_cast<uint16_t>(values[1]);
  guid.data3 = static_cast<uint16_t>(values[2]);
  for (int i = 0; i < 8; ++i) guid.data4[i] = static_cast<uint8_t>(values[3 + i]);
  return true;
}
