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
const char kDirectXResource[] = "DIRECTX_INSTALLER";
}  // namespace

std::string CSetupObject::DirectXFolder() {
  // A library of that name beside the package (in a downloads folder, say)
  // is never loaded when the package brings its own.
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (LoadResourceData(kDirectXResource, data, size)) {
    if (!directXExtracted_) ExtractDirectXInstaller();
    directXExtracted_ = true;
    return SupportFolder() + "\\DirectX";
  }
  // A package that carries its script and no DirectX has none: whatever
  // lies beside it (in a downloads folder, say) is not the publisher's.
  if (CarriesScript()) return std::string();
  return WindowsPath::Join(sourceDir, "DirectX");
}

void CSetupObject::InstallDirectX() {
  const std::string root = DirectXFolder();
  int32_t code = -1;
  const bool loaded = !root.empty() && services_.directx->RunSetup(root + "\\dsetup.dll", root,
                                                                   kDSetupDirectX, code);
  if (!loaded || code < 0) {
    result = RESULT_DIRECTX_ERROR;
  } else if (code > 0 && result == RESULT_OK) {
    result = RESULT_RESTART;
  }
}
