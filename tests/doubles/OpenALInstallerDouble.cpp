// Stand-in for the OpenAL runtime's installer: records its arguments in
// openal.calls and exits with the code that OpenALwEAX.answer beside it
// scripts ("exit=", 0 by default).
#include "DoubleFiles.h"
// After <windows.h>:
#include <shellapi.h>

int wmain() {
  int count = 0;
  wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string line = "OpenALwEAX";
  for (int i = 0; i < count; ++i) line += " [" + doubles::Utf8(arguments[i]) + "]";
  LocalFree(arguments);
  doubles::Record(nullptr, L"openal.calls", line);
  return static_cast<int>(doubles::Answer(nullptr, L"OpenALwEAX.answer", "exit", 0));
}
