#pragma once
// Which keys of HKEY_LOCAL_MACHINE a product may call its own: the rules by
// which the uninstaller refuses the system's keys, and by which setup-check
// and setup-pack build tell a script that asks for them.
#include <string>
#include <vector>

namespace ProductKeys {

// The keys below Software that belong to the system or to every program
// (Microsoft, Classes, Policies, Wow6432Node and the like).
bool IsSystemVendor(const std::string& name);

// A key's components ("Software\Studio\Game"); false for an empty key or
// an empty component.
bool KeyParts(const std::string& key, std::vector<std::string>& parts);

// Why key cannot be a product's own key: a hive root, a key outside
// Software, Software itself, a key of the system's vendors. Empty when it
// can ("Software\MyGame", "Software\Studio\Game").
std::string ProductKeyProblem(const std::string& key);

// Why the uninstaller would leave a key a run created for one of the
// script's values: it must lie in the product key, or beside it under the
// same vendor's key (with a product key of three or more levels). Empty when
// it removes it.
std::string ValueKeyProblem(const std::string& key, const std::string& productKey);

}  // namespace ProductKeys
