#pragma once
// What /VERIFY finds: every file of the installed product read back and
// checked against the package's CRC. /REPAIR copies the files it names again.

#include <cstddef>
#include <string>
#include <vector>

#include "Setup/SetupModel.h"

struct VerifyFinding {
  enum class Kind { Damaged, Missing };
  Kind kind;
  std::string path;  // in the installation folder
  size_t item;       // index in the model's file queue
};

struct VerifyReport {
  size_t checked = 0;    // files read and compared with their CRC
  size_t unchecked = 0;  // files the package has no CRC for, and disc folders
  std::vector<VerifyFinding> findings;
  bool AllRight() const { return findings.empty(); }
  // One line per finding ("damaged: PATH", "missing: PATH"), at most limit
  // of them and then how many more there are; limit 0: all.
  std::string Lines(size_t limit = 0) const;
};

// Reads every file item of the queue below installDir and compares it with
// its expected CRC. A file that cannot be read counts as damaged.
VerifyReport VerifyInstalledFiles(const SetupModel& model, const std::string& installDir);
