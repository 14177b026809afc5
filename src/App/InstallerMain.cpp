#include "App/InstallerMain.h"

#include "Platform/SystemServices.h"
#include "Setup/SetupApp.h"
#include "Ui/Headless/HeadlessDialogs.h"

int RunInstaller(const std::vector<std::string>& arguments) {
  PlatformServices platform;
  // The wizard's windows are not built yet: its pages keep their defaults.
  HeadlessDialogs dialogs;
  CSetupApp app(platform.Services(), &dialogs);
  app.InitInstance(arguments);
  return app.ExitInstance();
}
