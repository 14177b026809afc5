// A stand-in for the DirectX setup library: reports version 4.9, revision
// 0x904, or fails (after scribbling over its outputs) when the environment
// variable GS_FAKE_DSETUP_FAIL is set.
#include <windows.h>

extern "C" __declspec(dllexport) int WINAPI
    DirectXSetupGetVersion(DWORD *version, DWORD *revision) {
  char flag[8];
  if (GetEnvironmentVariableA("GS_FAKE_DSETUP_FAIL", flag, sizeof(flag)) > 0) {
    *version = 0xDEAD;
    *revision = 0xBEEF;
    return 0;
  }
  *version = 0x00040009;
  *revision = 0x00000904;
  return 1;
}
