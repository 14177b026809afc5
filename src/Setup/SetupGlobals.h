#pragma once
// Process-wide values that live next to the one CSetupObject.
#include <string>

// Application name from the script's A line; the value of "%0".
extern std::string appName;
// Language suffix chosen at step 0; the value of "%L" in finishing actions.
extern std::string langSuffix;
// The string table's preferred language.
extern std::string languageName;
// Whether a disc is recognised by its volume label as well as its check file.
extern bool testVolumeLabel;

// Puts the four values back to their start-up state (tests, a second run).
void ResetSetupGlobals();
