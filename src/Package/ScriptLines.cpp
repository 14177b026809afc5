/*
 * Cuts script bytes into numbered lines at each CR LF, and keeps any lone CR or LF inside a line.
 */
#include "Package/ScriptLines.h"

std::vector<ScriptLine> ReadScriptLines(const char* data, size_t size) {
  std::vector<ScriptLine> lines;
  std::string text;
  int number = 1;
  for (size_t i = 0; i < size; ++i) {
    // A bare CR LF still gives a line, an empty one.
    if (data[i] == '\n' && !text.empty() && text.back() == '\r') {
      text.pop_back();
      lines.push_back({number++, std::move(text), true});
      text.clear();
      continue;
    }
    text += data[i];
  }
  if (!text.empty()) lines.push_back({number, std::move(text), false});
  return lines;
}
