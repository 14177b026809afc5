#include "Platform/Posix/PosixServices.h"

// There is no DirectX here; the version is reported as 0.
bool PosixDirectX::GetVersion(const std::string &, uint32_t &version,
                              uint32_t &revision) {
  version = 0;
  revision = 0;
  return false;
}
