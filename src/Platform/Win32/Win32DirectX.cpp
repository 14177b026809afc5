#include "Platform/Win32/Win32Services.h"

namespace {
using GetVersionEntry = int(WINAPI *)(DWORD *version, DWORD *revision);
}

bool Win32DirectX::GetVersion(const std::string &dllPath, uint32_t &version,
                              uint32_t &revision) {
  version = 0;
  revision = 0;
  HMODULE library = LoadLibraryA(dllPath.c_str());
  if (!library)
    return false;
  // Through void(*)(): the entry's real type is known only to us.
  auto entry = reinterpret_cast<GetVersionEntry>(reinterpret_cast<void (*)()>(
      GetProcAddress(library, "DirectXSetupGetVersion")));
  DWORD v = 0;
  DWORD r = 0;
  bool ok = entry && entry(&v, &r) != 0;
  FreeLibrary(library);
  if (!ok)
    return false;
  version = v;
  revision = r;
  return true;
}
