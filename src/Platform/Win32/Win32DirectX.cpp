/*
 * Asks a DirectX setup library, loaded from its full path, for its version and revision through
 * its exported entry. Both outputs are zeroed first and are set only when the entry exists and
 * returns nonzero.
 */
#include "Platform/Win32/Win32Library.h"
#include "Platform/Win32/Win32Services.h"

namespace {
using GetVersionEntry = int(WINAPI *)(DWORD *version, DWORD *revision);
}

bool Win32DirectX::GetVersion(const std::string &dllPath, uint32_t &version, uint32_t &revision) {
  version = 0;
  revision = 0;
  // By full path only: never a library of that name found elsewhere.
  HMODULE library = Win32Library::LoadFullPath(dllPath);
  if (!library) return false;
  auto entry = Win32Library::Entry<GetVersionEntry>(library, "DirectXSetupGetVersion");
  DWORD v = 0;
  DWORD r = 0;
  bool ok = entry && entry(&v, &r) != 0;
  FreeLibrary(library);
  if (!ok) return false;
  version = v;
  revision = r;
  return true;
}
