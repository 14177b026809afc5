/*
 * Registers a game with Game Explorer through a helper library loaded by full path, then creates
 * its tasks against the instance GUID the library hands back. Every text is converted from UTF-8
 * to the system code page before it is passed. The GUID reaches the caller only when the add call
 * succeeds.
 */
#include <cstring>

#include "Platform/Win32/Win32Library.h"
#include "Platform/Win32/Win32Services.h"

namespace {
using AddEntry = HRESULT(WINAPI *)(LPCSTR gdfPath, LPCSTR installPath, INT scope, GUID *instance);
using TaskEntry = HRESULT(WINAPI *)(INT scope, GUID *instance, INT kind, INT index, LPCSTR name,
                                    LPCSTR path, LPCSTR arguments);
}  // namespace

bool Win32GameExplorer::Register(const std::string &dllPath, const std::string &gdfPath,
                                 const std::string &installPath, int32_t scope,
                                 const std::vector<Task> &tasks, InstanceGuid &guid) {
  // Reset first, so every failing path returns the default value.
  guid = InstanceGuid();
  HMODULE library = Win32Library::LoadFullPath(dllPath);
  if (!library) return false;
  auto add = Win32Library::Entry<AddEntry>(library, "AddToGameExplorerA");
  auto createTask = Win32Library::Entry<TaskEntry>(library, "CreateTaskA");
  bool registered = false;
  // Both entries are required; if either is missing nothing is registered and false is returned.
  if (add && createTask) {
    GUID instance = {};
    const std::string gdf = Win32Library::AnsiFromUtf8(gdfPath);
    const std::string folder = Win32Library::AnsiFromUtf8(installPath);
    // Any non-negative HRESULT counts as success.
    if (add(gdf.c_str(), folder.c_str(), scope, &instance) >= 0) {
      registered = true;
      // A task that cannot be made is no reason to fail the installation.
      for (const Task &task : tasks) {
        const std::string name = Win32Library::AnsiFromUtf8(task.name);
        const std::string path = Win32Library::AnsiFromUtf8(task.path);
        const std::string arguments = Win32Library::AnsiFromUtf8(task.arguments);
        createTask(scope, &instance, task.kind, task.index, name.c_str(), path.c_str(),
                   arguments.c_str());
      }
      static_assert(sizeof(GUID) == sizeof(InstanceGuid), "same layout");
      std::memcpy(static_cast<void *>(&guid), &instance, sizeof guid);  // plain bytes both
    }
  }
  // Freed only after every call into it, on both the success and failure paths.
  FreeLibrary(library);
  return registered;
}
