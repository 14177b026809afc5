#pragma once
// The lines of a setup script as the installer reads them: a line ends with
// CR LF only (a lone CR or LF belongs to the line), and whatever follows the
// last CR LF is a line too. Empty lines are kept here so that line numbers
// count every line; the installer passes over them.
#include <cstddef>
#include <string>
#include <vector>

struct ScriptLine {
  int number = 0;            // 1 for the first line
  std::string text;          // without its CR LF
  bool endedByCrLf = false;  // false only for a rest after the last CR LF
};

std::vector<ScriptLine> ReadScriptLines(const char* data, size_t size);
inline std::vector<ScriptLine> ReadScriptLines(const std::string& bytes) {
  return ReadScriptLines(bytes.data(), bytes.size());
}
