/*
 * Escapes and splits tab-separated record fields: EscapeField writes backslash, tab and line feed
 * as two-character escapes, and SplitEscapedFields cuts at bare tabs and turns the escapes back.
 */
#include "Strings/TabRecord.h"

std::string EscapeField(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::vector<std::string> SplitEscapedFields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      // "\t" and "\n" become tab and line feed, any other escaped byte stands for itself ("\x"
      // gives "x"), and a lone final backslash is kept as text.
      const char next = line[++i];
      fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}
