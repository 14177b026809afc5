// DirectX: the redistributable's setup library runs from the copy the
// package carries, unpacked into the temporary folder, or, for a loose disc
// layout (no script inside the installer), from the "DirectX" folder beside
// it.
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace {
// The core components with the display and sound drivers.
constexpr uint32_t kDSetupDirectX = 0x10018;
}  // namespace

void CSetupObject::InstallDirectX() {
  const std::string root = package_.DirectXFolder();
  int32_t code = -1;
  const bool loaded = !root.empty() && services_.directx->RunSetup(root + "\\dsetup.dll", root,
                                                                   kDSetupDirectX, code);
  if (!loaded || code < 0) {
    result = RESULT_DIRECTX_ERROR;
  } else if (code > 0 && result == RESULT_OK) {
    result = RESULT_RESTART;
  }
}
