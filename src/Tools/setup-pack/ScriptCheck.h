#pragma once
// The checks setup-pack build makes before it writes anything: the script
// against the payload, the support folder and the string table. It also
// makes the script that is packed: the L total filled in, and F and X
// sources turned into the names --gzip stores.

#include <cstdint>
#include <string>
#include <vector>

namespace SetupPack {

struct Finding {
  enum class Level { Warning, Error };
  Level level = Level::Error;
  int line = 0;  // line of the script, from 1; 0 for the script as a whole
  std::string text;
  std::string file = "setup.dat";  // or "setup.csv"
};

// A payload file as the package will hold it.
struct PayloadName {
  std::string name;  // below the payload folder, with backslashes, as given
  uint64_t size = 0;
  bool gzip = false;  // stored as name + ".gz"
};

struct ScriptCheckInput {
  std::string script;  // the bytes of setup.dat
  std::vector<PayloadName> payload;
  std::vector<std::string> support;  // names below the support folder
  // Whether texts could be looked up: false when no table was loaded, and
  // then no "$KEY" is checked.
  bool haveTable = false;
  // The default column's text of a key; false when the table lacks it.
  bool (*findText)(const std::string& key, std::string& text) = nullptr;
  // setup.csv's bytes, when at hand: the table is checked itself, and each
  // key the script uses is looked for in every language column.
  const std::string* table = nullptr;
  // False for a package: its support files are not listed, so a source
  // outside the payload cannot be told missing (build checked it), and its
  // D lines are not expanded.
  bool sourcesKnown = true;
  // setup-check's view: build's --uninstaller puts each U line's uninstaller
  // into the payload, so an F or X line may name it before it is there.
  bool uninstallersPlacedLater = false;
};

struct ScriptCheckResult {
  std::vector<Finding> findings;  // in line order
  std::string packedScript;       // what goes into the package
  bool HasErrors() const;
};

// The one check of a product that setup-check and setup-pack build share:
// the script against the payload, the support folder and the table.
ScriptCheckResult CheckProduct(const ScriptCheckInput& input);
ScriptCheckResult CheckScript(const ScriptCheckInput& input);

// "setup.dat line 4: error: text", "setup.csv line 2: ..." (or "setup.dat: warning: text").
std::string FindingLine(const Finding& finding);

// Why bytes given as --strings are no string table, or "" when they are
// one: UTF-16 with a byte-order mark, or UTF-8 text (with or without its
// mark) that has a LANGUAGE header line.
std::string StringTableProblem(const std::string& bytes);

}  // namespace SetupPack
