/*
 * Copies text through while scanning for pairs of percent signs; the name between a pair goes to
 * lookup, and its value replaces the pair only when lookup reports one.
 */
#include "Platform/EnvironmentText.h"

std::string ExpandPercentVariables(
    const std::string &text,
    const std::function<bool(const std::string &name, std::string &value)> &lookup) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find('%', pos);
    if (open == std::string::npos) {
      out.append(text, pos, std::string::npos);
      break;
    }
    out.append(text, pos, open - pos);
    size_t close = text.find('%', open + 1);
    if (close == std::string::npos) {
      out.append(text, open, std::string::npos);
      break;
    }
    std::string name = text.substr(open + 1, close - open - 1);
    std::string value;
    if (!name.empty() && lookup(name, value))
      out += value;
    else
      out.append(text, open, close - open + 1);
    // Scanning resumes after the closing sign, so that sign never opens the next pair: in %A%B%
    // with A unknown, %A% is kept and B% stays as written.
    pos = close + 1;
  }
  return out;
}
