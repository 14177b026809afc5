// banktool: lists, extracts and creates bank archives, for publishers and
// for checking packages by hand.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Tools/banktool/BankTool.h"

namespace {

const char kUsage[] =
    "usage: banktool list BANK\n"
    "       banktool extract BANK DIR [--gunzip]\n"
    "       banktool create BANK DIR [--lzss] [--prefix P]\n"
    "       banktool --help | --version\n"
    "A package (setup.exe) is no bank: look into it with setup-pack inspect.\n";

// Command-line mistakes exit with 2, apart from the 0 and 1 that the commands return.
int Usage(const char* problem) {
  if (problem) BankTool::Complain(problem);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(nullptr);
  const std::string command = argv[1];
  // Every argument is scanned, so "banktool list x --help" prints the usage on standard output and
  // exits with 0.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  // --version is honoured only as the first argument.
  if (command == "--version") {
    std::printf("banktool %s\n", GS_VERSION);
    return 0;
  }
  std::vector<std::string> operands;
  bool gunzip = false;
  bool lzss = false;
  std::string prefix;
  // An option counts only with its own command; "--lzss" given to extract falls through to the
  // unknown-option branch. A lone "-" is kept as an operand.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--gunzip" && command == "extract") {
      gunzip = true;
    } else if (arg == "--lzss" && command == "create") {
      lzss = true;
    } else if (arg == "--prefix" && command == "create") {
      if (++i == argc) return Usage("--prefix needs a value");
      prefix = argv[i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else {
      operands.push_back(arg);
    }
  }
  // The operand count must match exactly; anything else gives the usage with exit status 2.
  if (command == "list" && operands.size() == 1) return BankTool::List(operands[0]);
  if (command == "extract" && operands.size() == 2)
    return BankTool::Extract(operands[0], operands[1], gunzip);
  if (command == "create" && operands.size() == 2)
    return BankTool::Create(operands[0], operands[1], lzss, prefix);
  return Usage(("bad command line for '" + command + "'").c_str());
}
