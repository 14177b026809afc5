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

// Errors are lines the installer will not carry out as they read (or a
// package that does not hold what they need); warnings are worth a look.
enum class Level { Warning, Error };

struct LintWarning {
  int line = 0;  // line number in the file, from 1; 0 for the file as a whole
  std::string text;
  Level level = Level::Error;
  std::string file = "setup.dat";
};

// The script's lines as the installer splits them, with their numbers.
using NumberedLine = ScriptLine;

// Checks every line of the loaded script, and the CRC list against the
// files it names where they are at hand. check must have been run.
std::vector<LintWarning> LintScript(ProductCheck& check);

}  // namespace SetupCheck
