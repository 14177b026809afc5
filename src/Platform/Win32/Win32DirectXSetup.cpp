#include "Platform/Win32/Win32Library.h"
#include "Platform/Win32/Win32Services.h"

namespace {
using SetupEntry = int(WINAPI *)(HWND owner, LPSTR root, DWORD flags);
}

bool Win32DirectX::RunSetup(const std::string &dllPath, const std::string &root, uint32_t flags,
                            int32_t &code) {
  code = -1;
  HMODULE library = Win32Library::LoadFullPath(dllPath);
  if (!library) return false;
  auto setup = Win32Library::Entry<SetupEntry>(library, "DirectXSetupA");
  if (setup) {
    std::string rootText = Win32Library::AnsiFromUtf8(root);
    // Owned by the wizard's window while it waits, so the library's own
    // windows stay in front of it.
    code = setup(GetActiveWindow(), &rootText[0], flags);
  }
  FreeLibrary(library);
  return true;
}
