#pragma once
// What no uninstaller removes, whatever a log names: the system's own keys
// and folders. The uninstaller refuses such entries with these reasons, and
// setup-check tells a script that asks for them, at its line, in the same
// words.
#include <string>
#include <vector>

namespace SystemPlaces {

// The keys of HKEY_LOCAL_MACHINE\Software that belong to the system or to
// every program (Microsoft, Classes, Policies, Wow6432Node and the like).
bool IsSystemVendor(const std::string& name);

// Why key (below HKEY_LOCAL_MACHINE) cannot be a product's own key: a hive
// root, a key outside Software, Software itself, a key of the system's
// vendors. Empty when it can ("Software\MyGame", "Software\Studio\Game").
std::string ProductKeyProblem(const std::string& key);

// Why the uninstaller would leave a key a run created for one of the
// script's values: it must lie in the product key, or beside it under the
// same vendor's key (with a product key of three or more levels). Empty when
// it removes it.
std::string ValueKeyProblem(const std::string& key, const std::string& productKey);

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
