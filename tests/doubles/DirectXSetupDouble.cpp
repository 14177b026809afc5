// Stand-in for the DirectX setup library. dsetup.answer beside it scripts
// the installed version ("version=", "revision=") and what the installation
// returns ("setup=": 0 installed, positive restart needed, negative failed);
// each installation is recorded in dsetup.calls.
#include "DoubleFiles.h"

namespace {
HMODULE self = nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) int WINAPI
    DirectXSetupGetVersion(DWORD *version, DWORD *revision) {
  if (doubles::Answer(self, L"dsetup.answer", "fail-version", 0)) return 0;
  *version = static_cast<DWORD>(doubles::Answer(self, L"dsetup.answer", "version", 0x00040009));
  *revision = static_cast<DWORD>(doubles::Answer(self, L"dsetup.answer", "revision", 0x904));
  return 1;
}

extern "C" __declspec(dllexport) int WINAPI DirectXSetupA(HWND owner, LPSTR root, DWORD flags) {
  doubles::Record(self, L"dsetup.calls",
                  "DirectXSetupA root=" + doubles::Utf8FromAnsi(root) +
                      " flags=" + doubles::Hex(flags) + " owner=" + (owner ? "window" : "none") +
                      " library=" + doubles::Utf8(doubles::ModuleFolder(self)));
  return static_cast<int>(doubles::Answer(self, L"dsetup.answer", "setup", 0));
}
