#include "Platform/Win32/Win32Services.h"

#include <cstring>

namespace {
using RemoveEntry = HRESULT(WINAPI*)(GUID*);
}

bool Win32GameExplorer::Remove(const std::string &dllPath, const InstanceGuid &guid) {
  HMODULE library = LoadLibraryA(dllPath.c_str());
  if (!library)
    return false;
  GUID id;
  static_assert(sizeof(GUID) == sizeof(InstanceGuid), "same layout");
  std::memcpy(&id, &guid, sizeof id);
  for (const char *entry : {"RemoveFromGameExplorer", "RemoveTasks"}) {
    auto call = reinterpret_cast<RemoveEntry>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, entry)));
    if (call)
      call(&id);
  }
  FreeLibrary(library);
  return true;
}
