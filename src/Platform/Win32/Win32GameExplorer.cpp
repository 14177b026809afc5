/*
 * Removes a game from Game Explorer through a helper library loaded by full path. A copy of its
 * instance GUID goes to each removal entry the library exports; their results are ignored, and
 * true means only that the library loaded.
 */
#include "Platform/Win32/Win32Library.h"
#include "Platform/Win32/Win32Services.h"

#include <cstring>

namespace {
using RemoveEntry = HRESULT(WINAPI *)(GUID *);
}

bool Win32GameExplorer::Remove(const std::string &dllPath, const InstanceGuid &guid) {
  // By full path only: never a library of that name found elsewhere.
  HMODULE library = Win32Library::LoadFullPath(dllPath);
  if (!library) return false;
  GUID id;
  static_assert(sizeof(GUID) == sizeof(InstanceGuid), "same layout");
  std::memcpy(&id, &guid, sizeof id);
  for (const char *entry : {"RemoveFromGameExplorer", "RemoveTasks"}) {
    auto call = Win32Library::Entry<RemoveEntry>(library, entry);
    if (call) call(&id);
  }
  FreeLibrary(library);
  return true;
}
