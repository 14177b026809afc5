#pragma once
// What undoing one installation-log entry means, for the installer's
// roll-back and the product's uninstaller alike:
//   F  the file is deleted when it exists
//   D  the folder is removed when it is empty
//   K  the key under HKEY_LOCAL_MACHINE is deleted unless it has subkeys
//   C  the same under HKEY_CLASSES_ROOT
//   G  "{guid}:library": the library removes the Game Explorer registration
//      and its tasks
//   V  "key\\\\name": the value under HKEY_LOCAL_MACHINE is deleted
#include <string>

#include "Platform/SystemServices.h"

enum class UndoOutcome {
  Done,         // removed
  Absent,       // nothing was there to remove
  Kept,         // left on purpose: a folder that is not empty, a key with subkeys
  Failed,       // could not be removed
  ThroughLink,  // not removed: its folder, or one on the way, has become a link
  NotAnEntry,   // too short, no ":" after the type, or a type without meaning
};

// Undoes an entry in its text form ("F:C:\Games\Vantor\a.pak").
UndoOutcome UndoEntry(const std::string& entry, IRegistry& registry, IGameExplorer& gameExplorer);
// The same for an entry already split into its (upper-case) type and argument.
UndoOutcome UndoSplitEntry(char type, const std::string& argument, IRegistry& registry,
                           IGameExplorer& gameExplorer);
