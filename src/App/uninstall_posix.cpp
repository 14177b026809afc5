// uninstall: the product's uninstaller for a native installation. Unattended
// only (/S); a running program's file can be deleted here, so it works in
// place.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/SystemServices.h"
#include "Tools/uninstall/Uninstaller.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  UninstallerOptions options = ParseUninstallerArguments(arguments);
  if (!options.silent && options.problem.empty()) {
    std::fprintf(stderr, "uninstall: this build removes unattended only: run it with /S\n");
    return kUninstallWrongUse;
  }
  PlatformServices platform;
  UninstallerContext context;
  context.services = &platform.Services();
  std::vector<char> self(4096);
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  context.programPath = n > 0 ? std::string(self.data(), static_cast<size_t>(n)) : argv[0];
  const int status = RunUninstaller(options, context);
  if (!options.problem.empty()) std::fprintf(stderr, "uninstall: %s\n", options.problem.c_str());
  return status;
}
