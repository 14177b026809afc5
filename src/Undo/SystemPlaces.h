#pragma once
// What no uninstaller removes files from, whatever a log names: the
// system's own folders (its keys: Package/ProductKeys.h).
#include <string>
#include <vector>

namespace SystemPlaces {

// Why folder cannot be an installation folder whose files an uninstaller
// removes: not a plain absolute path, a drive's root, one of the system's
// folders (Program Files, a user's profile) or a folder above one, or
// anything inside the Windows folder. Empty when it can.
struct Folders {
  std::vector<std::string> kept;     // the folder and those above it
  std::vector<std::string> windows;  // the folder and everything in it
};
std::string InstallFolderProblem(const std::string& folder, const Folders& system);

}  // namespace SystemPlaces
