// Stand-in for the Game Explorer installation library. gameux.answer beside
// it scripts the registration's HRESULT ("hresult=", 0 by default); every
// call is recorded in gameux.calls with its arguments and the instance GUID.
#include "DoubleFiles.h"

namespace {
// The module handle is kept only at process attach, and every export passes it to Answer and
// Record.
HMODULE self = nullptr;

// The instance a registration hands out: small fields, so that the
// installer's blank-filled text form shows.
const GUID kInstance = {
    0x0000ABCD, 0x0012, 0x3456, {0x01, 0xAB, 0x0C, 0xDE, 0x0F, 0x10, 0x02, 0x03}};

// Prints the braced form with upper-case hex, each field zero-padded to its fixed width, so the
// text is always 38 characters and fits the 64-byte buffer. A null pointer prints "(null)", so a
// call made without a GUID still leaves a readable line.
std::string GuidText(const GUID *guid) {
  if (!guid) return "(null)";
  char text[64];
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(guid->Data1), guid->Data2, guid->Data3, guid->Data4[0],
                guid->Data4[1], guid->Data4[2], guid->Data4[3], guid->Data4[4], guid->Data4[5],
                guid->Data4[6], guid->Data4[7]);
  return text;
}
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI
    AddToGameExplorerA(LPCSTR gdfPath, LPCSTR installPath, INT scope, GUID *instance) {
  const HRESULT answer =
      static_cast<HRESULT>(doubles::Answer(self, L"gameux.answer", "hresult", 0));
  // Only a non-negative HRESULT fills the caller's GUID. Failure codes have the high bit set, so a
  // failing answer leaves the GUID as the caller passed it, and that is what the recorded guid=
  // then shows.
  if (answer >= 0 && instance) *instance = kInstance;
  // Recording after the GUID is written means a successful line shows the instance handed out, not
  // the caller's initial value.
  doubles::Record(self, L"gameux.calls",
                  "AddToGameExplorerA gdf=" + doubles::Utf8FromAnsi(gdfPath) +
                      " path=" + doubles::Utf8FromAnsi(installPath) +
                      " scope=" + std::to_string(scope) + " guid=" + GuidText(instance) +
                      " hresult=" + doubles::Hex(static_cast<unsigned long>(answer)));
  return answer;
}

// Always succeeds and never writes through the GUID pointer; it only records its arguments.
extern "C" __declspec(dllexport) HRESULT WINAPI
    CreateTaskA(INT scope, GUID *instance, INT kind, INT index, LPCSTR name, LPCSTR path,
                LPCSTR arguments) {
  doubles::Record(self, L"gameux.calls",
                  "CreateTaskA scope=" + std::to_string(scope) + " guid=" + GuidText(instance) +
                      " kind=" + std::to_string(kind) + " index=" + std::to_string(index) +
                      " name=" + doubles::Utf8FromAnsi(name) +
                      " path=" + doubles::Utf8FromAnsi(path) +
                      " arguments=" + doubles::Utf8FromAnsi(arguments));
  return S_OK;
}

// Removals always report S_OK, whatever GUID is passed, even null.
extern "C" __declspec(dllexport) HRESULT WINAPI RemoveFromGameExplorer(GUID *instance) {
  doubles::Record(self, L"gameux.calls", "RemoveFromGameExplorer guid=" + GuidText(instance));
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT WINAPI RemoveTasks(GUID *instance) {
  doubles::Record(self, L"gameux.calls", "RemoveTasks guid=" + GuidText(instance));
  return S_OK;
}
