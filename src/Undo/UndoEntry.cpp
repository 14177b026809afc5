/*
 * Undoes one installation-log entry. UndoEntry splits the text with the log format, and
 * UndoSplitEntry dispatches on the type letter to a file, folder, key, value or Game Explorer
 * removal. Each result becomes an UndoOutcome that tells a removal, nothing found, a deliberate
 * keep and a failure apart.
 */
#include "Undo/UndoEntry.h"

#include <vector>

#include "Os/FileOps.h"
#include "Package/InstallLogFormat.h"
#include "Undo/GuidText.h"

namespace {

// When the delete fails and the key is still there, it is taken to have subkeys and reported Kept.
UndoOutcome UndoKey(IRegistry& registry, RegistryRoot root, const std::string& key) {
  if (registry.DeleteKeyIfLeaf(root, key)) return UndoOutcome::Done;
  return registry.KeyExists(root, key) ? UndoOutcome::Kept : UndoOutcome::Absent;
}

UndoOutcome UndoFolder(const std::string& folder) {
  // The folder to remove must not be the current one.
  FileOps::ChangeDirectory("C:\\");
  if (!FileOps::DirectoryExists(folder)) return UndoOutcome::Absent;
  if (FileOps::RemoveEmptyDirectory(folder)) return UndoOutcome::Done;
  std::vector<FileOps::DirEntry> inside;
  // A folder that would not go but lists entries is Kept. An empty or unreadable listing means
  // removal failed for another reason.
  return FileOps::ListDirectory(folder, inside) && !inside.empty() ? UndoOutcome::Kept
                                                                   : UndoOutcome::Failed;
}

}  // namespace

UndoOutcome UndoEntry(const std::string& entry, IRegistry& registry, IGameExplorer& gameExplorer) {
  char type = 0;
  std::string argument;
  if (!InstallLogFormat::SplitEntry(entry, type, argument)) return UndoOutcome::NotAnEntry;
  return UndoSplitEntry(type, argument, registry, gameExplorer);
}

UndoOutcome UndoSplitEntry(char type, const std::string& argument, IRegistry& registry,
                           IGameExplorer& gameExplorer) {
  switch (type) {
    case InstallLogFormat::kFile:
      // A file already gone is Absent, not Failed.
      if (!FileOps::FileExists(argument)) return UndoOutcome::Absent;
      return FileOps::RemoveFile(argument) ? UndoOutcome::Done : UndoOutcome::Failed;
    case InstallLogFormat::kFolder:
      return UndoFolder(argument);
    case InstallLogFormat::kMachineKey:
      return UndoKey(registry, RegistryRoot::LocalMachine, argument);
    case InstallLogFormat::kClassesKey:
      return UndoKey(registry, RegistryRoot::ClassesRoot, argument);
    case InstallLogFormat::kMachineValue: {
      std::string key, name, data;
      if (!InstallLogFormat::SplitValue(argument, key, name)) return UndoOutcome::NotAnEntry;
      if (registry.DeleteValue(RegistryRoot::LocalMachine, key, name)) return UndoOutcome::Done;
      // After a failed delete, a value that still reads back is Failed; one that cannot be read is
      // Absent.
      return registry.ReadValue(RegistryRoot::LocalMachine, key, name, data, 4096)
                 ? UndoOutcome::Failed
                 : UndoOutcome::Absent;
    }
    case InstallLogFormat::kGameExplorer: {
      // The first colon ends the GUID, which holds none, so the library path may keep its drive
      // colon: "{...}:C:\Games\x.dll".
      const size_t colon = argument.find(':');
      InstanceGuid guid;
      if (colon == std::string::npos || !ParseGuid(argument.substr(0, colon), guid))
        return UndoOutcome::NotAnEntry;
      return gameExplorer.Remove(argument.substr(colon + 1), guid) ? UndoOutcome::Done
                                                                   : UndoOutcome::Failed;
    }
    default:
      // A type letter with no meaning here reports NotAnEntry rather than Failed.
      return UndoOutcome::NotAnEntry;
  }
}
