#pragma once
// The line checks of setup-check: each script line is checked again against
// the rules the installer applies, and every line the installer ignores (or
// that makes the script invalid) gets a warning with its line number. The
// installer itself reads such lines without a word.

#include <string>
#include <vector>

#include "Package/ScriptLines.h"
#include "Tools/setup-check/ProductCheck.h"

namespace SetupCheck {

struct LintWarning {
  int line = 0;  // line number in setup.dat, from 1; 0 for the script as a whole
  std::string text;
};

// The script's lines as the installer splits them, with their numbers.
using NumberedLine = ScriptLine;

// Checks every line of the loaded script. check must have been run.
std::vector<LintWarning> LintScript(ProductCheck& check);

}  // namespace SetupCheck
