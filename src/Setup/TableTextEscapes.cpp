/*
 * Decodes a table text in one left-to-right pass, copying each byte unless a backslash starts one
 * of the known two-character escapes.
 */
#include "Setup/TableTextEscapes.h"

std::string UnescapeTableText(const std::string& raw) {
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    // A backslash that is the last character is copied as it is.
    if (c == '\\' && i + 1 < raw.size()) {
      char next = raw[i + 1];
      char replacement = 0;
      switch (next) {
        case '"':
          replacement = '"';
          break;
        case '\'':
          replacement = '\'';
          break;
        case '\\':
          replacement = '\\';
          break;
        case 'n':
          replacement = '\n';
          break;
        case 'r':
          replacement = '\r';
          break;
        case 't':
          replacement = '\t';
          break;
        default:
          break;
      }
      // No replacement means an unknown escape: only the backslash is copied here, and the next
      // character is handled on the next pass.
      if (replacement) {
        text += replacement;
        // The escape's second character is skipped, so the raw text a, \, \, n gives a backslash
        // followed by the letter n, not a newline.
        ++i;
        continue;
      }
    }
    text += c;
  }
  return text;
}
