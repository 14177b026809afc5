#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "App/InstallerMain.h"
#include "Ui/Win32/Win32SetupWindows.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<std::string> arguments;
  for (int i = 1; i < __argc; ++i) arguments.emplace_back(__argv[i]);
  Win32SetupWindows windows;
  return RunInstaller(arguments, &windows);
}
