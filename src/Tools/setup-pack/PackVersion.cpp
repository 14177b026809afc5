// setup-pack build: the package's version resource, from the script and
// the publisher's --version-info values.
#include <algorithm>

#include "Package/ScriptGrammar.h"
#include "Package/ScriptLines.h"
#include "Strings/TextUtil.h"
#include "Tools/setup-pack/SetupPack.h"

namespace SetupPack {

namespace {

// Finds the entry by name in any case and sets its value; an empty value removes the entry
// instead. The loop returns right after erase, so the invalidated iterator is never used again. A
// new name is appended, so entries keep the order they were first put in.
void Put(PeVersionInfo& info, const std::string& name, const std::string& value) {
  auto& strings = info.strings;
  for (auto it = strings.begin(); it != strings.end(); ++it)
    if (EqualsNoCase(it->first, name)) {
      if (value.empty())
        strings.erase(it);
      else
        it->second = value;
      return;
    }
  if (!value.empty()) strings.emplace_back(name, value);
}

// The next search starts after the inserted text, so a replacement that itself holds from, such as
// "%0" to "%0 x", is not replaced again and cannot loop.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

bool PackageVersionInfo(const std::string& script, const std::string& titleFormat,
                        const std::string& packageName, const std::vector<std::string>& overrides,
                        PeVersionInfo& info, std::string& error) {
  std::string product, publisher, version;
  for (const ScriptLine& scriptLine : ReadScriptLines(script)) {
    const ScriptGrammar::Line line = ScriptGrammar::ParseLine(scriptLine.text);
    // Lines with no known rule or no fields are skipped, which also keeps fields[0] in range
    // below.
    if (!line.rule || line.fields.empty()) continue;
    const std::string code = line.rule->code;
    if (code == "A") product = line.fields[0];
    if (code != "Q") continue;
    // The option's text starts after the line's first two characters; when an option repeats, the
    // last value read is kept.
    const ScriptGrammar::Option option = ScriptGrammar::ParseOption(scriptLine.text.substr(2));
    if (!option.rule) continue;
    if (option.rule->id == ScriptGrammar::OptionId::Publisher) publisher = option.value;
    if (option.rule->id == ScriptGrammar::OptionId::Version) version = option.value;
  }
  // As the installer shows them: "%0" is the product's name.
  Replace(publisher, "%0", product);
  // With no format, a product "Game" gives the title "Game Setup".
  std::string title = titleFormat.empty() ? "%0 Setup" : titleFormat;
  Replace(title, "%0", product);

  // Resets info so that nothing from an earlier call is kept.
  info = PeVersionInfo();
  if (version.empty()) version = "1.0.0.0";
  // A version that cannot be parsed only warns here; an override that cannot be parsed fails
  // below.
  if (!ParsePeVersion(version, info.fileVersion)) {
    Complain("warning: the script's version \"" + version +
             "\" starts with no number: the package's version numbers are 0.0.0.0 "
             "(--version-info FileVersion=1.2.3 sets them)");
  }
  // Both sets of numbers start equal; an override may change either one.
  std::copy(info.fileVersion, info.fileVersion + 4, info.productVersion);
  Put(info, "CompanyName", publisher);
  // Without a product the description is empty, so Put adds no entry for it.
  Put(info, "FileDescription", product.empty() ? std::string() : title);
  Put(info, "FileVersion", version);
  Put(info, "InternalName", "setup");
  Put(info, "OriginalFilename", packageName);
  Put(info, "ProductName", product);
  Put(info, "ProductVersion", version);

  // Overrides run after the defaults, so they replace them, and a later override beats an earlier
  // one; "Key=" removes the entry.
  for (const std::string& override : overrides) {
    const size_t equals = override.find('=');
    if (equals == std::string::npos || equals == 0) {
      error = "--version-info needs KEY=VALUE, not \"" + override + "\"";
      return false;
    }
    const std::string name = override.substr(0, equals), value = override.substr(equals + 1);
    // The numbers follow the texts of the two versions.
    uint16_t* parts = EqualsNoCase(name, "FileVersion")      ? info.fileVersion
                      : EqualsNoCase(name, "ProductVersion") ? info.productVersion
                                                             : nullptr;
    if (parts && !ParsePeVersion(value, parts)) {
      error = "--version-info " + override + ": a version is up to four numbers, as 1.2.3.4";
      return false;
    }
    // The text is stored for the version keys too, so the shown string matches the numbers just
    // parsed.
    Put(info, name, value);
  }
  return true;
}

}  // namespace SetupPack
