#include "Tools/setup-pack/ScriptCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "Package/ContainedPath.h"
#include "Package/PackageLayout.h"
#include "Package/ScriptGrammar.h"
#include "Package/ScriptLines.h"
#include "Package/ScriptReach.h"
#include "Setup/BuiltInTexts.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"
#include "Tools/setup-pack/TableCheck.h"

namespace SetupPack {

namespace {

bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool BlankAtAnEnd(const std::string& f) {
  return !f.empty() &&
         (f.front() == ' ' || f.front() == '\t' || f.back() == ' ' || f.back() == '\t');
}

// A path below the destination as the file system compares it: any case,
// either slash, empty and "." levels dropped.
std::string Normal(const std::string& path) {
  std::string normal, part;
  const std::string lower = LowerAscii(WindowsPath::WithBackslashes(path));
  for (size_t i = 0; i <= lower.size(); ++i) {
    if (i < lower.size() && lower[i] != '\\') {
      part += lower[i];
      continue;
    }
    if (!part.empty() && part != ".") normal += (normal.empty() ? "" : "\\") + part;
    part.clear();
  }
  return normal;
}

// The U line's uninstaller as the installer reads it: from index 4 to the
// next ":"; empty for U:N, another mode than D, or a short line.
std::string UninstallerOf(const std::string& line) {
  if (line.size() <= 4 || UpperAscii(line[2]) != 'D') return std::string();
  const size_t colon = line.find(':', 4);
  return colon == std::string::npos ? std::string() : line.substr(4, colon - 4);
}

const char kInstallIt[] = "install it with an F, X or D line, or name a file that one installs";

class Checker {
 public:
  explicit Checker(const ScriptCheckInput& input) : in_(input) {
    for (size_t i = 0; i < in_.payload.size(); ++i) {
      const PayloadName& p = in_.payload[i];
      byName_[LowerAscii(p.name)] = i;
      if (p.gzip) byName_[LowerAscii(p.name + ".gz")] = i;
      total_ += p.size;
    }
    for (const std::string& s : in_.support) support_.insert(LowerAscii(s));
    installed_.assign(in_.payload.size(), false);
    for (const ScriptLine& line : ReadScriptLines(in_.script))
      if (!line.text.empty() && UpperAscii(line.text[0]) == 'U')
        uninstallers_.insert(LowerAscii(UninstallerOf(line.text)));
    if (in_.table) {
      table_ = ReadTable(*in_.table);
      for (const TableProblem& p : table_.problems)
        findings_.push_back({p.error ? Finding::Level::Error : Finding::Level::Warning, p.line,
                             p.text, "setup.csv"});
    }
  }

  ScriptCheckResult Run() {
    const std::vector<ScriptLine> lines = ReadScriptLines(in_.script);
    std::vector<std::string> packed;
    std::vector<ScriptLine> expandedLines;
    int totalLine = 0;
    for (const ScriptLine& line : lines) {
      line_ = line.number;
      std::string text = line.text;
      CheckLine(text);
      expandedLines.push_back({line.number, Expanded(line.text), line.endedByCrLf});
      if (totalLine_ == line_ && rewriteTotal_) text = "L:" + std::to_string(PackedTotal());
      if (totalLine_ == line_) totalLine = line_;
      packed.push_back(text);
    }
    for (const ScriptReach::Finding& finding : ScriptReach::Check(expandedLines))
      findings_.push_back({Finding::Level::Warning, finding.line, finding.text});
    line_ = 0;
    if (totalLine == 0) {
      // The installer needs a total; the payload's is the right one.
      packed.insert(packed.begin(), "L:" + std::to_string(PackedTotal()));
    }
    CheckPointers();
    if (in_.payload.empty())
      Warn("the payload is empty: the package installs no files");
    else if (total_ == 0)
      Warn("every payload file is empty: the L line gets 1, as 0 makes the script invalid");
    ReportUninstalled();

    ScriptCheckResult result;
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    result.findings = std::move(findings_);
    for (size_t i = 0; i < packed.size(); ++i) {
      result.packedScript += packed[i];
      // A script's last line may lack its CR LF; every line that had one keeps it.
      const bool last = i + 1 == packed.size();
      if (!last || lines.empty() || lines.back().endedByCrLf) result.packedScript += "\r\n";
    }
    return result;
  }

 private:
  void Add(Finding::Level level, const std::string& text) {
    findings_.push_back({level, line_, text});
  }
  void Error(const std::string& text) { Add(Finding::Level::Error, text); }
  void Warn(const std::string& text) { Add(Finding::Level::Warning, text); }

  uint64_t PackedTotal() const { return total_ == 0 ? 1 : total_; }

  // The line as the installer expands it for the table's default column
  // (an inserted text is expanded again); without a table, as written.
  std::string Expanded(std::string text) const {
    if (!in_.haveTable) return text;
    int replaced = 0;
    for (size_t at = text.find('$');
         at != std::string::npos && at + 1 < text.size() && replaced < 1000;
         at = text.find('$', at), ++replaced) {
      size_t end = at + 1;
      while (end < text.size() && IsKeyChar(text[end])) ++end;
      std::string value;
      if (!in_.findText(text.substr(at + 1, end - at - 1), value)) value.clear();
      text.replace(at, end - at, value);
    }
    return text;
  }

  // Checks the "$KEY" references and gives the line with each replaced by a
  // plain word, so that its fields can be checked as written.
  std::string References(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '$' || i + 1 == text.size()) {
        plain += text[i];
        continue;
      }
      size_t end = i + 1;
      while (end < text.size() && IsKeyChar(text[end])) ++end;
      const std::string key = text.substr(i + 1, end - i - 1);
      i = end - 1;
      if (key.empty()) {
        Error("a \"$\" without a key after it becomes nothing (write the text itself)");
        continue;
      }
      plain += "KEY";
      if (!in_.haveTable) continue;
      std::string value;
      if (table_.readable) {
        TableKey(key);
        if (in_.findText(key, value) && value.find_first_of(":|") != std::string::npos)
          Warn("the text of " + key +
               " holds \":\" or \"|\", which split the line where it is inserted");
      } else if (!in_.findText(key, value))
        Error("the string table has no key " + key + ": \"$" + key + "\" would become nothing");
      else if (value.empty())
        Error("the string table's default column has no text for " + key + ": \"$" + key +
              "\" would become nothing");
      else if (value.find_first_of(":|") != std::string::npos)
        Warn("the text of " + key +
             " holds \":\" or \"|\", which split the line where it is inserted");
    }
    return plain;
  }

  // A key in every language column of the table: missing or empty in all
  // is an error, empty in some a warning per language; each key told once.
  void TableKey(const std::string& key) {
    if (!tableKeys_.insert(LowerAscii(key)).second) return;
    std::string builtIn;
    if (FindBuiltInText(key, builtIn)) return;  // the installer has its own text
    const auto row = table_.rows.find(LowerAscii(key));
    if (row == table_.rows.end()) {
      Error("the string table has no key " + key + ": \"$" + key +
            "\" would become nothing (add a line for it to setup.csv)");
      return;
    }
    const TableRow& r = row->second;
    std::vector<std::string> empty;
    for (size_t i = 0; i < table_.languages.size(); ++i)
      if (i >= r.texts.size() || r.texts[i].empty()) empty.push_back(table_.languages[i]);
    if (empty.size() == table_.languages.size()) {
      findings_.push_back({Finding::Level::Error, r.line,
                           "the key " + key + " has no text in any language: \"$" + key +
                               "\" would become nothing (write its texts)",
                           "setup.csv"});
      return;
    }
    for (const std::string& language : empty)
      findings_.push_back({Finding::Level::Warning, r.line,
                           "the key " + key + " has no " + language + " text: " + language +
                               " players see nothing for \"$" + key + "\"",
                           "setup.csv"});
  }

  // Names and paths are taken as written, blanks and all: a blank at either
  // end is almost always a slip that makes the file not found.
  void Blanks(const std::vector<ScriptGrammar::Field>& kinds,
              const std::vector<std::string>& fields) {
    for (size_t i = 0; i < kinds.size() && i < fields.size(); ++i) {
      const ScriptGrammar::FieldKind kind = kinds[i].kind;
      if (kind != ScriptGrammar::FieldKind::Name && kind != ScriptGrammar::FieldKind::Path)
        continue;
      const std::string& f = fields[i];
      if (!BlankAtAnEnd(f)) continue;
      Error(std::string("the ") + kinds[i].name + " \"" + f +
            "\" has blanks at its start or end, which the installer keeps: remove them");
    }
  }

  void CheckLine(std::string& text) {
    if (text.empty()) return;  // the installer passes over empty lines
    if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos) {
      Error(
          "a line feed or carriage return alone does not end a line: save the script with CR LF "
          "line ends");
      return;
    }
    // Blank-led lines and comments are not read for "$" references.
    if (!IsLetter(text[0])) {
      Report(ScriptGrammar::Check(ScriptGrammar::ParseLine(text, line_)));
      return;
    }
    const ScriptGrammar::Line line = ScriptGrammar::ParseLine(References(text), line_);
    if (Report(ScriptGrammar::Check(line))) return;
    Blanks(line.rule->fields, line.fields);
    if (line.rule->code[0] == 'Q') {
      const ScriptGrammar::Option option = ScriptGrammar::ParseOption(line.text.substr(2));
      if (option.rule) Blanks(option.rule->fields, option.fields);
    }
    switch (line.rule->code[0]) {
      case 'D':
      case 'F':
      case 'X':
        return FileLine(*line.rule, text);
      case 'L':
        return TotalLine(line.fields[0]);
      case 'Q':
        return OptionLine(line.fields, text);
      case 'U':
        return LogLine(line, text);
      case 'S':
        return ShortcutLine(text);
      case 'E':
      case 'O':
      case 'W':
        return ActionLine(text);
      default:
        return;
    }
  }

  // True when one of the problems is an error.
  bool Report(const std::vector<ScriptGrammar::Problem>& problems) {
    bool error = false;
    for (const ScriptGrammar::Problem& problem : problems) {
      error = error || problem.level == ScriptGrammar::Level::Error;
      Add(problem.level == ScriptGrammar::Level::Error ? Finding::Level::Error
                                                       : Finding::Level::Warning,
          problem.text);
    }
    return error;
  }

  void TotalLine(const std::string& argument) {
    if (totalLine_) Warn("a second L line: the last one counts");
    totalLine_ = line_;
    rewriteTotal_ = false;
    if (EqualsNoCase(argument, "auto")) {
      rewriteTotal_ = true;
      return;
    }
    const char* begin = argument.c_str();
    char* end = nullptr;
    const unsigned long long value = std::strtoull(begin, &end, 0);
    if (end == begin) {
      Error("an L line needs a number of bytes or \"auto\"");
    } else if (value == 0) {
      Error("an L total of 0 makes the script invalid (write L:auto)");
    } else if (value != total_ && !in_.payload.empty()) {
      Warn("the L line says " + std::to_string(value) + " bytes, the payload holds " +
           std::to_string(total_) + " (write L:auto)");
    }
  }

  // option:value, the option known to the grammar (or warned about).
  void OptionLine(const std::vector<std::string>& fields, const std::string& text) {
    const ScriptGrammar::OptionRule* rule = ScriptGrammar::FindOption(fields[0]);
    if (rule && rule->id == ScriptGrammar::OptionId::License) return LicenseOption(fields[1]);
    if (rule && rule->id == ScriptGrammar::OptionId::FileType) {
      // extension:class:program:icon after "Q:filetype:"; the program is
      // below the destination, and without it the installer writes nothing.
      const std::vector<std::string> type = Split(Expanded(text), text.find(':', 2) + 1, ':', 4);
      if (type.size() == 4 && !type[2].empty())
        Points("the file type \"" + type[0] + "\" opens with", type[2]);
    }
    if (rule && rule->id == ScriptGrammar::OptionId::DisplayIcon) {
      // The icon is a file the package installs (its index after a comma).
      const std::string& value = fields[1];
      const std::string file = LowerAscii(value.substr(0, value.rfind(',')));
      bool found = false;
      for (const auto& entry : in_.payload) {
        const std::string name = WindowsPath::WithBackslashes(LowerAscii(entry.name));
        found = found || name == file ||
                (name.size() > file.size() &&
                 name.compare(name.size() - file.size() - 1, std::string::npos, "\\" + file) == 0);
      }
      if (!found && !in_.payload.empty())
        Warn("the display icon " + value + " names no file of the payload");
    }
  }

  // The licence is read from the package's support files alone; its English
  // form ("%L" empty) is what every other language falls back to.
  void LicenseOption(const std::string& value) {
    // Checked without the package's files, or without a file to look for.
    if (in_.payload.empty() || value.empty()) return;
    std::string english = value;
    for (size_t at; (at = english.find("%L")) != std::string::npos;) english.erase(at, 2);
    const std::string wanted = WindowsPath::WithBackslashes(LowerAscii(english));
    for (const std::string& s : in_.support)
      if (WindowsPath::WithBackslashes(LowerAscii(s)) == wanted) return;
    Error("the licence file " + english + " is not in the support folder");
  }

  // mode:uninstaller:title:display name, or N. The entry's uninstaller is
  // the file a line installs there (--uninstaller only puts it into the
  // payload).
  void LogLine(const ScriptGrammar::Line& line, const std::string& text) {
    if (line.closesLog) return;
    const std::string expanded = Expanded(text);
    const std::string uninstaller = UninstallerOf(expanded);
    if (uninstaller.empty()) return;
    const std::vector<std::string> fields = Split(expanded, 4, ':', 3);
    const std::string title = fields.size() > 1 ? fields[1] : std::string();
    Points("the uninstall entry \"" + title + "\" names the uninstaller", uninstaller,
           "add F:" + uninstaller + ":" + uninstaller +
               " (setup-pack build --uninstaller puts the file into the payload; a line must "
               "still install it)");
  }

  // S:name:target and SD:name:target, the target below the destination.
  void ShortcutLine(const std::string& text) {
    const std::string expanded = Expanded(text);
    const bool desktop = expanded.size() > 1 && UpperAscii(expanded[1]) == 'D';
    const size_t start = desktop ? 3 : 2;
    const size_t colon = expanded.find(':', start);
    if (colon == std::string::npos) return;
    Points(std::string(desktop ? "the desktop shortcut \"" : "the shortcut \"") +
               expanded.substr(start, colon - start) + "\" points to",
           expanded.substr(colon + 1));
  }

  // mark|base|file|caption: an offered action (one of the first ten, with a
  // caption) of base D starts a file below the destination. Base S runs a
  // file beside the package, which the tools do not see.
  void ActionLine(const std::string& text) {
    const std::string expanded = Expanded(text);
    const std::vector<std::string> parts = Split(expanded, 2, '|', 4);
    // The installer keeps the first ten lines, offered or not.
    if (++actions_ > 10 || parts.size() < 4) return;
    if (parts[1].size() != 1 || UpperAscii(parts[1][0]) != 'D') return;
    const std::string& file = parts[2];
    const size_t mark = file.find("%L");
    if (mark == std::string::npos)
      return Points("the finishing action \"" + parts[3] + "\" names", file);
    // "%L" falls back to the name without it, which players whose language
    // has no file of its own (English among them) get.
    std::string plain = file;
    for (size_t at = plain.find("%L"); at != std::string::npos; at = plain.find("%L", at))
      plain.erase(at, 2);
    Points("the finishing action \"" + parts[3] + "\" names \"" + file + "\" and falls back to",
           plain);
  }

  // The fields of text from start on, split at sep: at most count, the last
  // one taking the rest.
  static std::vector<std::string> Split(const std::string& text, size_t start, char sep,
                                        size_t count) {
    std::vector<std::string> parts;
    while (start <= text.size() && parts.size() + 1 < count) {
      const size_t at = text.find(sep, start);
      if (at == std::string::npos) break;
      parts.push_back(text.substr(start, at - start));
      start = at + 1;
    }
    if (start <= text.size()) parts.push_back(text.substr(start));
    return parts;
  }

  // A line that points at a file below the destination; checked once every
  // line has said what it installs. A target outside the destination or
  // with blanks at its ends is told by other rules.
  void Points(const std::string& what, const std::string& target,
              const std::string& todo = kInstallIt) {
    if (Normal(target).empty() || BlankAtAnEnd(target) || !ContainedPath::IsContained(target))
      return;
    pointers_.push_back(
        {line_, what + " \"" + target + "\", which no line installs: " + todo, Normal(target)});
  }

  bool Installs(const std::string& path) const {
    if (installedPaths_.count(path)) return true;
    // A folder that holds an installed file.
    const auto next = installedPaths_.upper_bound(path + "\\");
    if (next != installedPaths_.end() && next->compare(0, path.size() + 1, path + "\\") == 0)
      return true;
    return std::any_of(openFolders_.begin(), openFolders_.end(), [&](const std::string& folder) {
      return folder.empty() || path == folder ||
             path.compare(0, folder.size() + 1, folder + "\\") == 0;
    });
  }

  void CheckPointers() {
    for (const Pointer& p : pointers_)
      if (!Installs(p.path)) findings_.push_back({Finding::Level::Error, p.line, p.text});
  }

  // D, F and X: source:destination, the source a payload or support file.
  void FileLine(const ScriptGrammar::LineRule& rule, std::string& text) {
    const ScriptGrammar::Line line = ScriptGrammar::ParseLine(text);
    if (!line.complete) return;  // reported with the line's references replaced
    const char code = rule.code[0];
    const std::string& source = line.fields[0];
    const std::string& destination = line.fields[1];
    // A D line may put a folder's files at the top of the destination.
    if (source.empty() || (destination.empty() && code != 'D')) {
      Error(std::string(rule.spoken) + " needs a source and a destination");
      return;
    }
    const std::string to = Expanded(destination);
    // A source known only on the player's machine, or told as blanks at its
    // ends: what it installs is taken on trust.
    if (source.find('$') != std::string::npos || BlankAtAnEnd(source)) {
      if (code == 'D')
        openFolders_.push_back(Normal(to));
      else
        installedPaths_.insert(Normal(to));
      return;
    }
    if (code == 'D') return DirectoryLine(source, to);
    installedPaths_.insert(Normal(to));
    const std::string key = LowerAscii(source);
    const auto found = byName_.find(key);
    if (found != byName_.end()) {
      const PayloadName& p = in_.payload[found->second];
      installed_[found->second] = true;
      // The publisher names the file as it lies in the payload; the package
      // holds it under the name --gzip gives it.
      if (p.gzip && !PackageLayout::HasGzExtension(source))
        text = text.substr(0, 2) + source + ".gz" + text.substr(2 + source.size());
      return;
    }
    if (support_.count(key) || !in_.sourcesKnown) return;
    if (!uninstallers_.count(key))
      return Error("the source " + source + " is in neither the payload nor the support folder");
    const std::string why = "the uninstaller " + source +
                            " is not in the payload: setup-pack build puts it there with "
                            "--uninstaller uninstall.exe";
    in_.uninstallersPlacedLater ? Warn(why) : Error(why);
  }

  // Every file whose name begins with the source goes to the destination
  // followed by the rest of its name, joined as text: "D:Data:Game" takes
  // Database.txt to Gamebase.txt.
  void DirectoryLine(const std::string& source, const std::string& to) {
    bool any = false;
    auto take = [&](const std::string& name) {
      if (!StartsWithNoCase(name, source)) return false;
      installedPaths_.insert(Normal(to + name.substr(source.size())));
      any = true;
      return true;
    };
    for (size_t i = 0; i < in_.payload.size(); ++i)
      if (take(in_.payload[i].name)) installed_[i] = true;
    for (const std::string& s : in_.support) take(s);
    if (any) return;
    // What it installs is unknown here: the targets below it are taken on trust.
    openFolders_.push_back(Normal(to));
    if (!in_.sourcesKnown) return;
    Error("the folder " + source + " is in neither the payload nor the support folder");
  }

  void ReportUninstalled() {
    std::vector<std::string> left;
    for (size_t i = 0; i < in_.payload.size(); ++i)
      if (!installed_[i]) left.push_back(in_.payload[i].name);
    const size_t shown = 10;
    for (size_t i = 0; i < left.size() && i < shown; ++i)
      Warn("no line installs the payload file " + left[i]);
    if (left.size() > shown)
      Warn("no line installs " + std::to_string(left.size() - shown) + " more payload file(s)");
  }

  const ScriptCheckInput& in_;
  std::map<std::string, size_t> byName_;  // lower-case name (and name.gz) -> payload index
  std::set<std::string> support_;
  TableModel table_;
  std::set<std::string> tableKeys_;
  std::vector<bool> installed_;
  // What the lines install below the destination, for the lines that point
  // at files: S, SD, E, O, W, file types and uninstall entries.
  struct Pointer {
    int line;
    std::string text;
    std::string path;
  };
  std::set<std::string> installedPaths_;
  std::vector<std::string> openFolders_;
  std::vector<Pointer> pointers_;
  std::set<std::string> uninstallers_;  // of the U lines, lower-case
  size_t actions_ = 0;
  std::vector<Finding> findings_;
  uint64_t total_ = 0;
  int line_ = 0;
  int totalLine_ = 0;
  bool rewriteTotal_ = false;
};

bool IsUtf8(const std::string& bytes) { return FirstNonUtf8(bytes) == std::string::npos; }

}  // namespace

bool ScriptCheckResult::HasErrors() const {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.level == Finding::Level::Error; });
}

ScriptCheckResult CheckProduct(const ScriptCheckInput& input) { return Checker(input).Run(); }

ScriptCheckResult CheckScript(const ScriptCheckInput& input) { return CheckProduct(input); }

std::string FindingLine(const Finding& finding) {
  const std::string level = finding.level == Finding::Level::Error ? "error: " : "warning: ";
  if (finding.line == 0) return finding.file + ": " + level + finding.text;
  return finding.file + " line " + std::to_string(finding.line) + ": " + level + finding.text;
}

std::string StringTableProblem(const std::string& bytes) {
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    if (bytes.size() % 2 != 0) return "UTF-16 text of an odd number of bytes";
    return "";
  }
  std::string text = bytes;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (text.find('\0') != std::string::npos || !IsUtf8(text))
    return "neither UTF-16 with a byte-order mark nor UTF-8 text";
  // The header: the first field of some line is LANGUAGE.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos) {
      const std::string field = line.substr(first, line.find(',', first) - first);
      if (EqualsNoCase(field.substr(0, field.find_last_not_of(" \t\r") + 1), "LANGUAGE")) return "";
    }
    start = end + 1;
  }
  return "UTF-8 text without a LANGUAGE header line";
}

}  // namespace SetupPack
