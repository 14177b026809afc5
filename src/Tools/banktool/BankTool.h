#pragma once
// The commands of banktool. Each returns the process exit status: 0 when
// everything went right, 1 when something could not be read or written.
// Problems are told on standard error, one line each, starting "banktool: ".

#include <string>
#include <vector>

#include "Common/AppFrame.h"

namespace BankTool {

// The library's last warning or error line, for one-line failure reports.
using Diagnostics = LastDiagnostic;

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
