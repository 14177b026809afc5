// DirectX: the redistributable's setup library runs from the copy the
// package carries, unpacked into the temporary folder, or, for a loose disc
// layout (no script inside the installer), from the "DirectX" folder beside
// it.
#include "Setup/PackageSource.h"
#include "Setup/SystemIntegration.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace {
// The core components with the display and sound drivers.
constexpr uint32_t kDSetupDirectX = 0x10018;
}  // namespace

bool SystemIntegration::DirectXWanted() const {
  // Mode 0 asks on the wizard's DirectX page, 1 installs silently, 2 never.
  return (model_.directxMode == DirectXMode::Dialog && installDirectX) ||
         model_.directxMode == DirectXMode::Silent;
}

SystemIntegration::DirectXOutcome SystemIntegration::InstallDirectX() {
  const std::string root = package_.DirectXFolder();
  int32_t code = -1;
  const bool loaded = !root.empty() && services_.directx->RunSetup(root + "\\dsetup.dll", root,
                                                                   kDSetupDirectX, code);
  if (!loaded || code < 0) return DirectXOutcome::Failed;
  return code > 0 ? DirectXOutcome::RestartNeeded : DirectXOutcome::Installed;
}
