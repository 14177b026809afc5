#pragma once
// What one run of the installer is about, beyond the script's model: held by
// the run's CSetupObject and handed to whoever needs it, never process-wide.
#include <string>

// What the run does with the product: install it, or check the installed
// files against the package (/VERIFY) and copy the damaged ones again
// (/REPAIR).
enum class RunMode { Install, Verify, Repair };

struct RunContext {
  RunMode mode = RunMode::Install;
  // The installation folder the command line names (/D=) for a check or a
  // repair; empty: the one the product's key records.
  std::string checkedFolder;
  // Application name from the script's A line; the value of "%0".
  std::string appName;
  // Language suffix chosen at the start; the value of "%L" in finishing actions.
  std::string langSuffix;
  // The string table's preferred language.
  std::string languageName;
  // The language was named on the command line ("/LANG="), not taken from
  // the user's settings.
  bool languageChosen = false;
  // The licence was accepted on the command line ("/ACCEPTLICENSE"): an
  // unattended install of a product with a licence needs it.
  bool licenseAccepted = false;
  // Whether a disc is recognised by its volume label as well as its check file.
  bool testVolumeLabel = true;
};
