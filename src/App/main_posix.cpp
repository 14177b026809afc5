#include <string>
#include <vector>

#include "App/InstallerMain.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return RunInstaller(arguments);
}
