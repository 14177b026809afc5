#pragma once
// The commands of banktool. Each returns the process exit status: 0 when
// everything went right, 1 when something could not be read or written.
// Problems are told on standard error, one line each, starting "banktool: ".

#include <string>
#include <vector>

#include "Common/AppFrame.h"

namespace BankTool {

// Keeps the library's diagnostic lines instead of printing them, so that a
// failure can be told in one line with its reason.
class Diagnostics : public AppFrameFunctions {
 public:
  Diagnostics();
  ~Diagnostics() override;
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;

  // The last warning or error line since the last Take, then forgets it.
  std::string Take();

 protected:
  void Emit(DiagLevel level, const char* line) override;

 private:
  AppFrameFunctions* previous_;
  std::string last_;
};

// "banktool: " + message, on standard error.
void Complain(const std::string& message);

// One line per entry in data order: name, packing, unpacked size, stored
// size, offset (tab-separated); then one line per property.
int List(const std::string& bank);
// Every entry below directory, with the backslashes of its name made into
// directories; with gunzip, names ending in ".gz" are unpacked and written
// without it. Names that would leave directory are refused.
int Extract(const std::string& bank, const std::string& directory, bool gunzip);
// A bank of every file below directory, names sorted without regard to case.
int Create(const std::string& bank, const std::string& directory, bool lzss,
           const std::string& prefix);

}  // namespace BankTool
