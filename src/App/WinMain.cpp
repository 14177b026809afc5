#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "App/InstallerMain.h"
#include "Os/Win32/WidePath.h"
#include "Ui/Win32/Win32SetupWindows.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The wide command line, in UTF-8 like every text inside: a folder given
  // with /D= may be named in any language.
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(WidePath::ToUtf8(wide[i]));
    LocalFree(wide);
  }
  Win32SetupWindows windows;
  return RunInstaller(arguments, &windows);
}
