// OpenAL: the runtime's own installer runs silently; a failure is told to
// the player and the installation goes on.
#include <cstdio>

#include "Os/FileOps.h"
#include "Setup/PackageSource.h"
#include "Setup/SystemIntegration.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace {
const char kInstallerName[] = "OpenALwEAX.exe";
}  // namespace

void SystemIntegration::InstallOpenAL() {
  // The package's own installer (its support files). Only a loose disc
  // layout runs one beside itself: beside a package that carries its
  // script (in a downloads folder, say) anything can lie.
  const std::string path =
      package_.SupportFile(kInstallerName, PackageSource::Beside::LooseDiscOnly);
  uint32_t exitCode = 0;
  const IProcesses::RunOutcome outcome =
      path.empty() ? IProcesses::RunOutcome::NotFound
                   : services_.processes->RunWithArguments(path, {path, "/s"}, exitCode);
  std::string text;
  switch (outcome) {
    case IProcesses::RunOutcome::Exited: {
      if (exitCode == 0) return;
      // Every code but 0 is a failure, also one that reads negative (a
      // crash), in this wording in every language.
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, "Unable to install OpenAL.\nReturned value was: %d",
                    static_cast<int>(static_cast<int32_t>(exitCode)));
      text = buffer;
      break;
    }
    case IProcesses::RunOutcome::NotFound:
      text = messages_.LocalizedText("SETUP_STR_OPEN_AL_ERROR_PATH");
      break;
    case IProcesses::RunOutcome::NotStarted:
      text = messages_.LocalizedText("SETUP_STR_OPEN_AL_ERROR");
      break;
  }
  // Shown as it stands: "%0" is not replaced in these messages.
  services_.messageBoxes->Show(text, messages_.Title(), kMbIconExclamation);
}
