#include "Common/AppFrame.h"
#include "Platform/Posix/PosixServices.h"

// There is no DirectX here; the version is reported as 0.
bool PosixDirectX::GetVersion(const std::string &, uint32_t &version, uint32_t &revision) {
  version = 0;
  revision = 0;
  return false;
}

bool PosixDirectX::RunSetup(const std::string &, const std::string &root, uint32_t, int32_t &code) {
  GAppFrame()->LogF("DirectX setup not run natively (%s)", root.c_str());
  code = 0;
  return true;
}
