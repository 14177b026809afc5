#pragma once
// What a setup script reaches beyond the product itself: registry values
// outside the product's own keys and links whose target lies outside the
// destination. The installer writes them as the script says; the product's
// uninstaller removes only what is the product's own (the R key and below,
// its uninstall entries, its file types) and refuses the rest. setup-check
// and setup-pack build both warn with these texts, so that a publisher sees
// the script's reach before players do.
#include <string>
#include <vector>

#include "Package/ScriptLines.h"

namespace ScriptReach {

struct Finding {
  int line = 0;  // the script line, from 1
  std::string text;
};

// Checks every line (expanded as the installer reads it, "$KEY" replaced)
// against the product's own keys, which the whole script names: an R or U
// line below a registry value still makes it the product's. Findings come
// in line order; a line may have none.
std::vector<Finding> Check(const std::vector<ScriptLine>& lines);

}  // namespace ScriptReach
