#pragma once
// setup-pack: builds an installer package from a product tree (a copy of the
// installer executable carrying the script, the string table, the file list
// and the support banks as data resources, with the payload in volumes
// appended to it or in volume files beside it), and inspects a package the
// way the installer reads it.
//
// Each command returns the process exit status: 0 when all went right, 1
// when something could not be read or written or a package is not whole.
// Problems are told on standard error, one line each, starting "setup-pack: ".

#include <cstdint>
#include <string>
#include <vector>

#include "Common/AppFrame.h"
#include "PeFile/PeVersionInfo.h"

namespace SetupPack {

struct DiscOption {
  std::string label;
  std::string checkFile;  // relative to the disc's root
  std::string directory;  // where the disc's files are written
};

struct BuildOptions {
  std::string stub;
  std::string script;
  std::string strings;
  std::string payload;
  std::string support;  // may be empty
  std::string directx;  // may be empty
  std::string icon;     // an .ico that replaces the stub's icon; may be empty
  // The uninstaller program placed into the payload under each U line's
  // name, with the string table inside it; may be empty.
  std::string uninstaller;
  std::vector<std::string> gzipPatterns;
  std::vector<std::string> lzssPatterns;
  bool volumeFiles = false;  // setupNN.bin beside the package instead of embedded
  uint64_t volumeSize = 0;   // 0: no limit
  int gzipLevel = 9;
  int threads = 0;  // 0: one per processor
  std::vector<DiscOption> discs;
  // Run on the placed uninstallers and on the package once written: "%1"
  // is the file to sign, "%2" the signed file the command writes.
  std::string signCommand;
  std::vector<std::string> versionInfo;  // KEY=VALUE, over the script's values
  std::string output;
  bool quiet = false;
};

int Build(const BuildOptions& options);

// The package's version resource: its versions from Q:version (1.0.0.0
// without), CompanyName from Q:publisher, ProductName from the A line,
// FileDescription the title (titleFormat with "%0" for the product's name),
// OriginalFilename packageName; then each KEY=VALUE of overrides (an empty
// value removes the key; FileVersion and ProductVersion set the numbers
// too). False, with error, when an override cannot be used.
bool PackageVersionInfo(const std::string& script, const std::string& titleFormat,
                        const std::string& packageName, const std::vector<std::string>& overrides,
                        PeVersionInfo& info, std::string& error);

// command with "%1" and "%2" replaced by the two paths, each quoted as one
// word of the shell's command line; the rest as the publisher wrote it.
std::string SignCommandLine(const std::string& command, const std::string& unsignedFile,
                            const std::string& signedFile);
// Runs the command line through the shell. False, with the status and the
// command's output in error, when it fails or writes no signedFile.
bool RunSignCommand(const std::string& command, const std::string& unsignedFile,
                    const std::string& signedFile, std::string& error);

// Lists the package's resources, volumes and file list, and checks every
// packed file against the CRC list. extraVolumeDirs are searched for volume
// files after the package's own directory (the other discs' directories).
int Inspect(const std::string& package, const std::vector<std::string>& extraVolumeDirs);

struct InitOptions {
  std::string directory;
  std::string name;  // empty: the directory's name
  std::string publisher = "My Studio";
};

// Writes a starter product: setup.dat, setup.csv and an empty payload/.
// Refuses to overwrite a script or table that is there.
int Init(const InitOptions& options);

// The project's installer and uninstaller programs, as setup-pack build
// takes them for --stub and --uninstaller.
constexpr const char* kStubName = "setup.exe";
constexpr const char* kUninstallerName = "uninstall.exe";

// The folder that holds both programs built with the tool at toolPath:
// beside it, or where a build tree puts them; empty when there is none.
std::string FindBuiltPrograms(const std::string& toolPath);

// Prints the CRC list of every file below dir on standard output.
int PrintCrcList(const std::string& dir);

// ---------------------------------------------------------------------------
// Shared helpers

// "setup-pack: " + message, on standard error.
void Complain(const std::string& message);

// The library's last warning or error line, for one-line failure reports.
using Diagnostics = LastDiagnostic;

// text as one word of the shell's command line (POSIX sh; cmd.exe on
// Windows), whatever characters it holds.
std::string ShellQuote(const std::string& text);

// Shell-style wildcard match ("*", "?", "[set]", "[!set]") of a relative path;
// "/" and "\" are the same character, letters match in either case, and "*"
// also crosses directories.
bool WildcardMatch(const std::string& pattern, const std::string& path);

}  // namespace SetupPack
