#pragma once
// The interpreted setup model as setup-check prints it: one JSON object whose
// keys are the model's field names, or a summary for people.

#include <string>
#include <vector>

#include "Tools/setup-check/ProductCheck.h"
#include "Tools/setup-check/ScriptLint.h"

namespace SetupCheck {

// The JSON text (indented, ending in a line feed). Bytes that are not UTF-8
// are replaced, so any script gives valid JSON.
std::string ModelJson(ProductCheck& check, bool valid, const std::vector<LintWarning>& warnings);

// The summary for people, warnings last.
std::string ModelSummary(ProductCheck& check, bool valid, const std::vector<LintWarning>& warnings);

// "setup.dat line 12: error: text" (or "setup.crc: error: text" for a file
// as a whole).
std::string WarningLine(const LintWarning& warning);

// The one JSON object for a product whose script cannot be read.
std::string UnreadableJson(const std::string& reason);

}  // namespace SetupCheck
