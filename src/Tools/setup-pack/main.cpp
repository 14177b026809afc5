// setup-pack: builds installer packages and checks them.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tools/setup-pack/SetupPack.h"

namespace {

// Printed on standard error after a usage problem and on standard output for --help.
const char kUsage[] =
    "usage: setup-pack init DIR [--name NAME] [--publisher NAME]\n"
    "       setup-pack build --stub STUB.exe --script setup.dat --strings setup.csv\n"
    "                        --payload DIR [--support DIR] [--directx DIR]\n"
    "                        [--icon FILE.ico] [--uninstaller UNINSTALL.exe]\n"
    "                        [--gzip PATTERN...] [--lzss PATTERN...] [--level 1-9]\n"
    "                        [--volumes embedded|files] [--volume-size BYTES]\n"
    "                        [--disc LABEL:CHECKFILE:DIR ...] [--threads N] [--quiet]\n"
    "                        [--sign \"COMMAND %1 %2\"] [--version-info KEY=VALUE ...]\n"
    "                        -o OUT.exe\n"
    "       setup-pack inspect OUT.exe [--volume-dir DIR ...]\n"
    "       setup-pack crc DIR\n"
    "       setup-pack --help | --version\n"
    "\n"
    "init writes a starter product into DIR: setup.dat, setup.csv (every text the\n"
    "installer shows, in English) and an empty payload/, and prints the command\n"
    "that packs it as it is (with the paths of setup.exe and uninstall.exe when\n"
    "it finds them beside setup-pack or in the build folders):\n"
    "  setup-pack build --stub setup.exe --uninstaller uninstall.exe\n"
    "                   --script DIR/setup.dat --strings DIR/setup.csv\n"
    "                   --payload DIR/payload -o OUT.exe\n"
    "\n"
    "build checks the script against the payload, the support folder and the\n"
    "string table before it writes anything, and stops (status 1) on errors,\n"
    "each told with its line. L:auto (or no L line) packs the payload's size.\n"
    "F and X lines name payload files as they lie in DIR; a file that --gzip\n"
    "stores as NAME.gz is named so in the packed script.\n"
    "\n"
    "--uninstaller places the program into the payload under the name of each\n"
    "U line (replacing a payload file of that name), with the string table\n"
    "inside it so that it speaks the player's language.\n"
    "\n"
    "--sign runs COMMAND through the shell on each placed uninstaller and on the\n"
    "finished package: %1 is the file to sign, %2 the signed file it must write\n"
    "(both quoted for the shell). A failing command stops the build (status 1).\n"
    "\n"
    "The package's version information (file and product version, ProductName,\n"
    "CompanyName, FileDescription) comes from Q:version, Q:publisher and the A\n"
    "line; --version-info KEY=VALUE (repeated) sets a value, an empty one removes it.\n"
    "\n"
    "crc prints the CRC list (setup.crc) of every file below DIR, as build\n"
    "writes it into the package.\n"
    "\n"
    "Payload files become bank entries named by their path below DIR. Files that\n"
    "match a --gzip pattern are stored gzip-packed with \".gz\" appended, files that\n"
    "match an --lzss pattern as compressed entries, the rest as they are. Patterns\n"
    "are shell wildcards on the relative path (\"*\" also crosses directories,\n"
    "\"/\" and \"\\\" are the same, letters match in either case); several patterns\n"
    "may follow one option.\n"
    "\n"
    "--disc (repeated, in disc order) writes volume files per disc: each disc's\n"
    "volumes go into its DIR, at the place OUT.exe has in the first disc's DIR,\n"
    "and an empty CHECKFILE is made there unless it exists. The script's C lines\n"
    "say which disc a D, F or X line's files come from; files no such line names\n"
    "go on the first disc. Volumes never span two discs; --volume-size limits each.\n"
    "\n"
    "Volume files are 2 GiB less 1 MiB unless --volume-size says otherwise (at most\n"
    "4 GiB less 1 byte). A file larger than a volume is stored in pieces over the\n"
    "volumes that follow; the installer puts it back together.\n";

// Status 2 marks a bad command line, apart from the 1 that the commands return; an empty problem
// prints the usage alone.
int Usage(const std::string& problem) {
  if (!problem.empty()) SetupPack::Complain(problem);
  std::fputs(kUsage, stderr);
  return 2;
}

bool IsHelp(const std::string& arg) { return arg == "-h" || arg == "--help"; }

int Help() {
  std::fputs(kUsage, stdout);
  return 0;
}

// A decimal count with an optional single K, M or G suffix (powers of 1024): "64M" gives 64 ×
// 1048576 = 67108864. An empty text, zero or any other suffix is refused, so "1.5G" fails on
// ".5G".
bool ParseSize(const std::string& text, uint64_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoull(text.c_str(), &end, 10);
  uint64_t unit = 1;
  const std::string suffix = end;
  if (suffix == "K" || suffix == "k")
    unit = 1024;
  else if (suffix == "M" || suffix == "m")
    unit = 1024 * 1024;
  else if (suffix == "G" || suffix == "g")
    unit = 1024ull * 1024 * 1024;
  else if (!suffix.empty())
    return false;
  value *= unit;
  return value > 0;
}

// Options may come in any order. Bare words after --gzip or --lzss join that pattern list until
// the next option, so "--gzip *.pak *.dat --quiet" adds two gzip patterns.
int BuildCommand(const std::vector<std::string>& args) {
  SetupPack::BuildOptions o;
  bool volumesGiven = false;
  std::vector<std::string>* patterns = nullptr;  // the list that bare words go to
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as this option's value and moves i past it; false when the option is
    // last.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (IsHelp(arg)) return Help();
    if (arg.empty() || arg[0] != '-') {
      if (!patterns) return Usage("unexpected argument " + arg);
      patterns->push_back(arg);
      continue;
    }
    // Any option closes the open pattern list, so a bare word after, say, --stub FILE is an
    // unexpected argument.
    patterns = nullptr;
    std::string v;
    if (arg == "--stub") {
      if (!value(o.stub)) return Usage("--stub needs a file");
    } else if (arg == "--script") {
      if (!value(o.script)) return Usage("--script needs a file");
    } else if (arg == "--strings") {
      if (!value(o.strings)) return Usage("--strings needs a file");
    } else if (arg == "--payload") {
      if (!value(o.payload)) return Usage("--payload needs a directory");
    } else if (arg == "--support") {
      if (!value(o.support)) return Usage("--support needs a directory");
    } else if (arg == "--icon") {
      if (!value(o.icon)) return Usage("--icon needs an .ico file");
    } else if (arg == "--uninstaller") {
      if (!value(o.uninstaller)) return Usage("--uninstaller needs a program");
    } else if (arg == "--directx") {
      if (!value(o.directx)) return Usage("--directx needs a directory");
    } else if (arg == "--gzip" || arg == "--lzss") {
      // The list is chosen before the first pattern is taken, so the bare words that follow go
      // into the same list.
      patterns = arg == "--gzip" ? &o.gzipPatterns : &o.lzssPatterns;
      if (!value(v)) return Usage(arg + " needs a pattern");
      patterns->push_back(v);
    } else if (arg == "--level") {
      if (!value(v) || v.size() != 1 || v[0] < '1' || v[0] > '9')
        return Usage("--level needs 1 to 9");
      o.gzipLevel = v[0] - '0';
    } else if (arg == "--volumes") {
      if (!value(v) || (v != "embedded" && v != "files"))
        return Usage("--volumes needs embedded or files");
      o.volumeFiles = v == "files";
      volumesGiven = true;
    } else if (arg == "--volume-size") {
      if (!value(v) || !ParseSize(v, o.volumeSize))
        return Usage("--volume-size needs a number of bytes (K, M, G allowed)");
    } else if (arg == "--threads") {
      // Text that does not start with a number reads as 0 and is refused like any count below 1.
      if (!value(v) || std::atoi(v.c_str()) < 1) return Usage("--threads needs a number");
      o.threads = std::atoi(v.c_str());
    } else if (arg == "--disc") {
      if (!value(v)) return Usage("--disc needs LABEL:CHECKFILE:DIR");
      // Only the first two colons split the value, so the directory may hold colons itself: "Disc
      // 1:check.txt:C:\out\d1" gives the label "Disc 1", the check file "check.txt" and the
      // directory "C:\out\d1". None of the three may be empty.
      const size_t a = v.find(':');
      const size_t b = a == std::string::npos ? a : v.find(':', a + 1);
      if (b == std::string::npos || a == 0 || b == a + 1 || b + 1 == v.size())
        return Usage("--disc needs LABEL:CHECKFILE:DIR");
      o.discs.push_back({v.substr(0, a), v.substr(a + 1, b - a - 1), v.substr(b + 1)});
    } else if (arg == "--sign") {
      if (!value(o.signCommand) || o.signCommand.find("%1") == std::string::npos ||
          o.signCommand.find("%2") == std::string::npos)
        return Usage("--sign needs a command with %1 (the file to sign) and %2 (the signed file)");
    } else if (arg == "--version-info") {
      // The key must not be empty, but the value may be, which removes that key from the version
      // resource.
      if (!value(v) || v.find('=') == std::string::npos || v[0] == '=')
        return Usage("--version-info needs KEY=VALUE");
      o.versionInfo.push_back(v);
    } else if (arg == "-o" || arg == "--output") {
      if (!value(o.output)) return Usage("-o needs a file");
    } else if (arg == "--quiet" || arg == "-q") {
      o.quiet = true;
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (o.stub.empty() || o.script.empty() || o.strings.empty() || o.payload.empty() ||
      o.output.empty())
    return Usage("build needs --stub, --script, --strings, --payload and -o");
  // Discs always use volume files; only an explicit "--volumes embedded" conflicts with them, and
  // without --volumes they are switched on here.
  if (!o.discs.empty()) {
    if (volumesGiven && !o.volumeFiles)
      return Usage("--disc writes volume files; it cannot go with --volumes embedded");
    o.volumeFiles = true;
  }
  return SetupPack::Build(o);
}

// Takes exactly one package path and any number of --volume-dir directories, kept in the order
// given.
int InspectCommand(const std::vector<std::string>& args) {
  std::string package;
  std::vector<std::string> dirs;
  for (size_t i = 0; i < args.size(); ++i) {
    if (IsHelp(args[i])) return Help();
    if (args[i] == "--volume-dir") {
      if (i + 1 >= args.size()) return Usage("--volume-dir needs a directory");
      dirs.push_back(args[++i]);
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage("unknown option " + args[i]);
    } else if (package.empty()) {
      package = args[i];
    } else {
      return Usage("inspect takes one package");
    }
  }
  if (package.empty()) return Usage("inspect needs a package");
  return SetupPack::Inspect(package, dirs);
}

// Takes one directory; --name and --publisher override the InitOptions defaults (the directory's
// name, "My Studio").
int InitCommand(const std::vector<std::string>& args) {
  SetupPack::InitOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (IsHelp(arg)) return Help();
    if (arg == "--name" || arg == "--publisher") {
      if (i + 1 >= args.size()) return Usage(arg + " needs a value");
      (arg == "--name" ? o.name : o.publisher) = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (o.directory.empty()) {
      o.directory = arg;
    } else {
      return Usage("init takes one directory");
    }
  }
  if (o.directory.empty()) return Usage("init needs a directory");
  return SetupPack::Init(o);
}

// Takes exactly one directory and no options other than help.
int CrcCommand(const std::vector<std::string>& args) {
  std::string dir;
  for (const std::string& arg : args) {
    if (IsHelp(arg)) return Help();
    if (!arg.empty() && arg[0] == '-') return Usage("unknown option " + arg);
    if (!dir.empty()) return Usage("crc takes one directory");
    dir = arg;
  }
  if (dir.empty()) return Usage("crc needs a directory");
  return SetupPack::PrintCrcList(dir);
}

}  // namespace

int main(int argc, char** argv) {
  // With no command at all, only the usage is printed, with status 2.
  if (argc < 2) return Usage("");
  const std::string command = argv[1];
  // Everything after the command goes to that command's own parser.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "build") return BuildCommand(args);
  if (command == "inspect") return InspectCommand(args);
  if (command == "init") return InitCommand(args);
  if (command == "crc") return CrcCommand(args);
  // Help and version are also accepted in the command's place, so "setup-pack --help" needs no
  // command.
  if (IsHelp(command)) return Help();
  if (command == "--version") {
    std::printf("setup-pack %s\n", GS_VERSION);
    return 0;
  }
  return Usage("unknown command " + command);
}
