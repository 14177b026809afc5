#pragma once
// The line checks of setup-check: each script line is checked again against
// the rules the installer applies, and every line the installer ignores (or
// that makes the script invalid) gets a warning with its line number. The
// installer itself reads such lines without a word.

#include <string>
#include <vector>

#include "Tools/setup-check/ProductCheck.h"

namespace SetupCheck {

struct LintWarning {
  int line = 0;  // line number in setup.dat, from 1; 0 for the script as a whole
  std::string text;
};

// The script's lines as the installer splits them (CR LF ends a line), with
// their line numbers; empty lines are kept so that the numbers stay right.
struct NumberedLine {
  int number = 0;
  std::string text;
  bool endedByCrLf = false;
};
std::vector<NumberedLine> SplitNumberedLines(const std::string& bytes);

// Checks every line of the loaded script. check must have been run.
std::vector<LintWarning> LintScript(ProductCheck& check);

}  // namespace SetupCheck
