#include "Ui/Headless/CommandLine.h"

#include "Setup/SetupObject.h"
#include "Strings/TextUtil.h"

UnattendedOptions ParseCommandLine(const std::vector<std::string>& arguments) {
  UnattendedOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg.size() == 2 && StartsWithNoCase(arg, "/S")) {
      options.silent = true;
    } else if (StartsWithNoCase(arg, "/LOG=")) {
      options.logFile = arg.substr(5);
    } else if (StartsWithNoCase(arg, "/D=")) {
      options.hasInstallDir = true;
      options.installDir = arg.substr(3);
      for (size_t j = i + 1; j < arguments.size(); ++j) options.installDir += " " + arguments[j];
      break;
    } else {
      options.arguments.push_back(arg);
    }
  }
  return options;
}

int ExitStatusFor(int result) {
  switch (result) {
    case RESULT_INTERERR: return 1;
    case RESULT_CANCELUSER: return 2;
    case RESULT_ERROR: return 3;
    case RESULT_RESTART: return 4;
    default: return 0;  // RESULT_OK, RESULT_DIRECTX_ERROR and codes outside the table
  }
}
