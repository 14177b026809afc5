#include "App/InstallerMain.h"

#include <memory>

#include "Platform/SystemServices.h"
#include "Setup/SetupApp.h"
#include "Setup/SetupGlobals.h"
#include "Setup/StringtableTextSource.h"
#include "Ui/Headless/HeadlessWindows.h"
#include "Ui/Headless/CommandLine.h"
#include "Ui/Headless/RunLog.h"
#include "Ui/Headless/UnattendedServices.h"

int RunInstaller(const std::vector<std::string>& commandLine, ISetupWindows* playerWindows) {
  const UnattendedOptions options = ParseCommandLine(commandLine);
  std::unique_ptr<RunLog> log;
  if (!options.logFile.empty()) log = std::make_unique<RunLog>(options.logFile);

  PlatformServices platform;
  SetupServices services = platform.Services();
  SilentMessageBoxes silentBoxes(log.get());
  NoRestartSession noRestart(log.get());
  if (options.silent) {
    services.messageBoxes = &silentBoxes;
    services.session = &noRestart;
  }
  StringtableTextSource strings;
  ITextSource* previousStrings = SetTextSource(&strings);

  // Unattended runs show the same pages in memory, keeping their defaults.
  HeadlessWindows headless;
  if (options.hasInstallDir) headless.SetInstallDir(options.installDir);
  ISetupWindows* windows = options.silent || !playerWindows ? &headless : playerWindows;
  CSetupApp app(services, windows);
  app.InitInstance(options.arguments);
  const int result = app.setup.result;
  if (log) {
    log->Write("Result: " + std::to_string(result));
    log->Write("Installed to: " + app.setup.installDir);
    log->Write("Files: " + std::to_string(app.setup.filesStarted));
    log->Write("Bytes: " + std::to_string(app.setup.bytesDone));
  }
  app.ExitInstance();
  SetTextSource(previousStrings);
  return ExitStatusFor(result);
}
