#include "Package/ScriptReach.h"

#include <algorithm>
#include <cstring>

#include "Package/ContainedPath.h"
#include "Package/ProductKeys.h"
#include "Strings/TextUtil.h"

namespace ScriptReach {
namespace {

using Parts = std::vector<std::string>;

const char kUninstallKeys[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kWhy[] =
    "the uninstaller will not remove it (it refuses such a key and ends with status 3)";

// A key's components. Empty ones are dropped: the registry makes nothing of
// them, and a stray backslash must not hide a key from these rules.
Parts KeyParts(const std::string& key) {
  Parts parts;
  std::string part;
  for (size_t i = 0; i <= key.size(); ++i) {
    if (i < key.size() && key[i] != '\\') {
      part += key[i];
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  // A 32-bit program's view of the same keys: the same dangers.
  if (parts.size() > 1 && EqualsNoCase(parts[0], "Software") &&
      EqualsNoCase(parts[1], "Wow6432Node"))
    parts.erase(parts.begin() + 1);
  return parts;
}

// True when key is prefix or lies below it.
bool Below(const Parts& key, const Parts& prefix) {
  if (prefix.empty() || key.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (!EqualsNoCase(key[i], prefix[i])) return false;
  return true;
}

bool Below(const Parts& key, const char* prefix) { return Below(key, KeyParts(prefix)); }

bool IsOneOf(const std::string& value, std::initializer_list<const char*> listed) {
  for (const char* item : listed)
    if (EqualsNoCase(value, item)) return true;
  return false;
}

// Classes the shell applies to every file, folder or drive, and the
// system's own program types: a product's file type must not be one.
bool SystemClass(const std::string& name) {
  return IsOneOf(name, {"*", "Directory", "Folder", "Drive", "AllFilesystemObjects", "Unknown",
                        "CLSID", "Interface", "exefile", "comfile", "batfile", "cmdfile", "lnkfile",
                        "piffile", "scrfile", "regfile", "Msi.Package"});
}

// Extensions of files Windows runs: a product that takes one over decides
// what every such file does.
bool ProgramExtension(const std::string& extension) {
  return IsOneOf(extension, {".exe", ".com", ".bat", ".cmd", ".lnk", ".pif", ".scr",
                             ".msi", ".dll", ".cpl", ".sys", ".vbs", ".vbe", ".js",
                             ".jse", ".wsf", ".wsh", ".ps1", ".reg", ".url", ".hta"});
}

struct Product {
  Parts key;                         // the R key; empty without an R line
  std::vector<Parts> uninstallKeys;  // one per U line
  std::vector<std::string> types;    // extensions and classes of the file types
};

// What a key outside the product's own does, as a clause; "" when it is
// only outside.
std::string Danger(const Parts& key, const std::string& valueName) {
  const char* autostart = "an autostart key: Windows starts what it names whenever a user logs on";
  if (key.size() >= 3 && EqualsNoCase(key[0], "SYSTEM") &&
      (EqualsNoCase(key[1], "CurrentControlSet") || StartsWithNoCase(key[1], "ControlSet")) &&
      EqualsNoCase(key[2], "Services"))
    return "a service key: Windows starts the service or driver it names, with the system's rights";
  const std::string version = "Software\\Microsoft\\Windows\\CurrentVersion\\";
  for (const char* run :
       {"Run", "RunOnce", "RunOnceEx", "RunServices", "RunServicesOnce", "Policies\\Explorer\\Run"})
    if (Below(key, KeyParts(version + run))) return autostart;
  const std::string nt = "Software\\Microsoft\\Windows NT\\CurrentVersion\\";
  if (Below(key, KeyParts(nt + "Winlogon"))) return autostart;
  if (Below(key, KeyParts(nt + "Image File Execution Options")))
    return "the Image File Execution Options key: it can run another program in place of any "
           "program "
           "that starts";
  if (Below(key, KeyParts(nt + "Windows"))) {
    if (IsOneOf(valueName, {"AppInit_DLLs", "LoadAppInit_DLLs"}))
      return "the AppInit_DLLs value: Windows loads the libraries it names into every program that "
             "starts";
    if (IsOneOf(valueName, {"Load", "Run"})) return autostart;
  }
  const bool shellex = std::any_of(key.begin(), key.end(), [](const std::string& part) {
    return EqualsNoCase(part, "shellex");
  });
  bool handler = shellex || Below(key, "Software\\Classes\\CLSID") ||
                 Below(key, KeyParts(version + "Shell Extensions"));
  for (const char* list : {"ShellExecuteHooks", "ShellIconOverlayIdentifiers",
                           "Browser Helper Objects", "ShellServiceObjectDelayLoad"})
    handler = handler || Below(key, KeyParts(version + "Explorer\\" + list));
  if (key.size() >= 3 && Below(key, "Software\\Classes") && SystemClass(key[2])) handler = true;
  if (handler) return "a shell extension or handler key: Explorer loads or runs what it names";
  if (key.size() >= 3 && Below(key, "Software\\Classes"))
    return "the Software\\Classes key of a type that is not the product's: it changes how "
           "other programs' files open";
  if (key.size() >= 6 && Below(key, kUninstallKeys))
    return "a key of the list of installed programs that is not the product's own entry";
  return "";
}

std::string Joined(const Parts& parts) {
  std::string key;
  for (const std::string& part : parts) key += (key.empty() ? "" : "\\") + part;
  return key;
}

bool OwnKey(const Parts& key, const Product& product) {
  if (Below(key, product.key)) return true;
  // Beside the product key, under its vendor's: the uninstaller's rule.
  if (!product.key.empty() &&
      ProductKeys::ValueKeyProblem(Joined(key), Joined(product.key)).empty())
    return true;
  for (const Parts& own : product.uninstallKeys)
    if (key.size() == own.size() && Below(key, own)) return true;
  return false;
}

// A key of the product's own file type written as a value of
// HKEY_LOCAL_MACHINE: the log records it as a machine key, and the
// uninstaller removes types only under HKEY_CLASSES_ROOT, as the filetype
// option writes them.
bool OwnTypeKey(const Parts& key, const Product& product) {
  if (key.size() < 3 || !Below(key, "Software\\Classes")) return false;
  for (const std::string& type : product.types)
    if (EqualsNoCase(key[2], type)) return true;
  return false;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Splits at the first ":" as the installer does; false without one.
bool SplitPair(const std::string& text, std::string& first, std::string& rest) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  first = text.substr(0, colon);
  rest = text.substr(colon + 1);
  return true;
}

class Checker {
 public:
  explicit Checker(const std::vector<ScriptLine>& lines) : lines_(lines) {}

  std::vector<Finding> Run() {
    // The installer writes the registry after it has read every line: the
    // last R line and every U line and file type count for every value.
    for (const ScriptLine& line : lines_) Collect(line.text);
    for (const ScriptLine& line : lines_) {
      line_ = line.number;
      CheckLine(line.text);
    }
    return findings_;
  }

 private:
  void Add(const std::string& text) { findings_.push_back({line_, text}); }

  void Collect(const std::string& line) {
    if (line.size() < 2) return;
    const std::string argument = line.substr(2);
    switch (UpperAscii(line[0])) {
      case 'R':
        rKey_ = argument;
        product_.key = KeyParts(argument);
        return;
      case 'U': {
        std::string title;
        if (UninstallTitle(line, title))
          product_.uninstallKeys.push_back(KeyParts(std::string(kUninstallKeys) + "\\" + title));
        return;
      }
      case 'Q': {
        std::string option, value, extension, rest, className;
        if (SplitPair(argument, option, value) && EqualsNoCase(option, "filetype") &&
            SplitPair(value, extension, rest) && SplitPair(rest, className, rest)) {
          product_.types.push_back(extension);
          product_.types.push_back(className);
        }
        return;
      }
      default:
        return;
    }
  }

  // The title of a U line that opens a log, as the installer splits it.
  static bool UninstallTitle(const std::string& line, std::string& title) {
    if (line.size() > 2 && line[2] == 'N') return false;
    const size_t c1 = line.size() <= 4 ? std::string::npos : line.find(':', 4);
    const size_t c2 = c1 == std::string::npos ? std::string::npos : line.find(':', c1 + 1);
    if (c2 == std::string::npos) return false;
    title = line.substr(c1 + 1, c2 - c1 - 1);
    return true;
  }

  void CheckLine(const std::string& line) {
    if (line.size() < 2) return;
    const std::string argument = line.substr(2);
    switch (UpperAscii(line[0])) {
      case 'E':
      case 'O':
      case 'W':
        return FinishingAction(line);
      case 'Q':
        return OptionLine(argument);
      case 'R':
        return ProductKey(argument);
      case 'S':
        return Shortcut(line);
      case 'U':
        return UninstallEntry(line);
      default:
        return;
    }
  }

  std::string KeepBelowR() const {
    return rKey_.empty() ? "write an R line and keep the product's values below its key"
                         : "keep the product's values below the R key " + rKey_;
  }

  void OptionLine(const std::string& argument) {
    std::string option, value;
    if (!SplitPair(argument, option, value)) return;
    if (EqualsNoCase(option, "registry")) return RegistryValue(value);
    if (EqualsNoCase(option, "filetype")) return FileType(value);
  }

  // name:string:hklm:key:data; the installer writes no other type or root.
  void RegistryValue(const std::string& value) {
    std::string name, type, root, key, rest;
    if (!SplitPair(value, name, rest) || !SplitPair(rest, type, rest) ||
        !SplitPair(rest, root, rest) || !SplitPair(rest, key, rest) ||
        !EqualsNoCase(type, "string") || !EqualsNoCase(root, "hklm"))
      return;
    const Parts parts = KeyParts(key);
    if (OwnKey(parts, product_)) return;
    const std::string danger =
        OwnTypeKey(parts, product_)
            ? "the product's own file type, which the uninstaller removes only as the filetype "
              "option writes it"
            : Danger(parts, name);
    Add("the registry value " + Quoted(name) + " goes to " + Quoted("HKLM\\" + key) +
        ", outside the product's own keys" + (danger.empty() ? "" : ", and is " + danger) + "; " +
        kWhy + ": " + KeepBelowR());
  }

  void ProductKey(const std::string& key) {
    const Parts parts = KeyParts(key);
    const std::string danger = Danger(parts, "");
    const std::string system = ProductKeys::ProductKeyProblem(key);
    if (danger.empty() && !system.empty())
      Add("the product key " + Quoted("HKLM\\" + key) + " is not the product's own (" + system +
          "); the installer writes MAIN there and " + kWhy +
          ": name a key of the product's own, Software\\<maker>\\<product>");
    if (danger.empty()) return;
    Add("the product key " + Quoted("HKLM\\" + key) + " is " + danger +
        "; the installer writes MAIN there and " + kWhy +
        ": name a key of the product's own, Software\\<maker>\\<product>");
  }

  void UninstallEntry(const std::string& line) {
    std::string title;
    if (!UninstallTitle(line, title) || title.find('\\') == std::string::npos) return;
    Add("the uninstall entry's title " + Quoted(title) +
        " holds a backslash: the entry becomes a key below another one, and " + kWhy +
        ": write the title without a backslash");
  }

  // extension:class:program:icon, written to HKEY_CLASSES_ROOT.
  void FileType(const std::string& value) {
    std::string extension, className, program, rest;
    if (!SplitPair(value, extension, rest) || !SplitPair(rest, className, rest) ||
        !SplitPair(rest, program, rest) || extension.empty() || className.empty())
      return;
    if (extension[0] != '.')
      Add("the file type's key " + Quoted(extension) +
          " is no extension of the product's files: the installer overwrites what another "
          "class says, and " +
          kWhy + ": name an extension of its own, with its dot");
    else if (ProgramExtension(extension))
      Add("the file type " + Quoted(extension) +
          " is a type of the system's programs: the product would decide how every such file "
          "opens, and its uninstaller would delete the system's key: give the product's files an "
          "extension of their own");
    if (SystemClass(className))
      Add("the file type's class " + Quoted(className) +
          " is the system's: its open command would start the product for files that are not "
          "the product's, and the uninstaller would then delete the system's command: give the "
          "type a class of its own");
    std::string why;
    if (!ContainedPath::IsContained(program, &why))
      Add("the file type " + Quoted(extension) + " opens with " + Quoted(program) +
          ", which is not below the destination (" + why +
          "): the uninstaller removes only types whose program is the product's, so " + kWhy +
          ": name a program below the destination");
  }

  // A link's target below the destination; a target outside is a program
  // of someone else's that the product's link would start.
  void Target(const std::string& what, const std::string& target) {
    std::string why;
    if (target.empty() || ContainedPath::IsContained(target, &why)) return;
    Add(what + " " + Quoted(target) + ", which is not below the destination (" + why +
        "): it would start a file that is not the product's, which the uninstaller does not "
        "remove; name a file below the destination");
  }

  void Shortcut(const std::string& line) {
    const bool desktop = UpperAscii(line[1]) == 'D';
    const size_t start = desktop ? 3 : 2;
    std::string name, target;
    if (line.size() <= start || !SplitPair(line.substr(start), name, target)) return;
    Target(std::string(desktop ? "the desktop shortcut " : "the shortcut ") + Quoted(name) +
               " points to",
           target);
  }

  // mark|base|file|caption after the colon; the installer offers only an
  // action with a caption, and keeps ten.
  void FinishingAction(const std::string& line) {
    if (line.size() <= 6 || line.find('|', 6) == std::string::npos) return;
    if (++actions_ > 10) return;
    const std::string file = line.substr(6, line.find('|', 6) - 6);
    const char base = UpperAscii(line[4]);
    if (base == 'D') return Target("the finishing action names", file);
    // The folder the installer was started from holds the package's own
    // files: the publisher's, not the player's system.
    if (base == 'S') return;
    Add("the finishing action names " + Quoted(file) + " with the base " +
        Quoted(line.substr(4, 1)) +
        " (neither D, the destination, nor S): it starts whatever the player's system has "
        "under that name, which is not the product's; use the base D and a file below the "
        "destination");
  }

  const std::vector<ScriptLine>& lines_;
  std::vector<Finding> findings_;
  Product product_;
  std::string rKey_;
  int line_ = 0;
  size_t actions_ = 0;
};

}  // namespace

std::vector<Finding> Check(const std::vector<ScriptLine>& lines) { return Checker(lines).Run(); }

}  // namespace ScriptReach
