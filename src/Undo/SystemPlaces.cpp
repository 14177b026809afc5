/*
 * Names the first reason a folder cannot be an installation folder, or returns empty.
 */
#include "Undo/SystemPlaces.h"

#include "Undo/LogScope.h"

namespace SystemPlaces {

std::string InstallFolderProblem(const std::string& folder, const Folders& system) {
  LogScope::SplitPath split;
  if (!LogScope::Split(folder, split)) return "not a plain absolute path";
  if (split.parts.empty()) return "the root of a drive";
  for (const std::string& windows : system.windows)
    if (LogScope::IsInside(folder, windows, true)) return "the Windows folder " + windows;
  // The arguments are swapped: a kept folder inside this one means this one lies above it.
  for (const std::string& kept : system.kept)
    if (LogScope::IsInside(kept, folder, true)) return "the system's folder " + kept;
  return std::string();
}

}  // namespace SystemPlaces
