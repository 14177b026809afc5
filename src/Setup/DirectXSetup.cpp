// DirectX: the redistributable's setup library runs from the "DirectX"
// folder beside the installer or, failing that, from the copy the package
// carries, unpacked into the temporary folder.
#include "Setup/SetupGlobals.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"

namespace {
// The core components with the display and sound drivers.
constexpr uint32_t kDSetupDirectX = 0x10018;
}  // namespace

void CSetupObject::InstallDirectX() {
  std::string root = SetWithTrailingSlash(sourceDir) + "DirectX";
  int32_t code = -1;
  bool loaded = services_.directx->RunSetup(root + "\\dsetup.dll", root, kDSetupDirectX, code);
  if (!loaded) {
    ExtractDirectXInstaller();
    root = TempDirFor(appName) + "\\DirectX";
    loaded = services_.directx->RunSetup(root + "\\dsetup.dll", root, kDSetupDirectX, code);
  }
  if (!loaded || code < 0) {
    result = RESULT_DIRECTX_ERROR;
  } else if (code > 0 && result == RESULT_OK) {
    result = RESULT_RESTART;
  }
}
