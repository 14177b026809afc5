#include "Tools/setup-pack/ScriptCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "Package/PackageLayout.h"
#include "Package/ScriptGrammar.h"
#include "Package/ScriptLines.h"
#include "Package/ScriptReach.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"

namespace SetupPack {

namespace {

bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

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
      if (!in_.findText(key, value))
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
    switch (line.rule->code[0]) {
      case 'D':
      case 'F':
      case 'X':
        return FileLine(*line.rule, text);
      case 'L':
        return TotalLine(line.fields[0]);
      case 'Q':
        return OptionLine(line.fields);
      case 'U':
        return LogLine(line);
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
  void OptionLine(const std::vector<std::string>& fields) {
    const ScriptGrammar::OptionRule* rule = ScriptGrammar::FindOption(fields[0]);
    if (rule && rule->id == ScriptGrammar::OptionId::License) return LicenseOption(fields[1]);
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
    if (in_.payload.empty()) return;  // checked without the package's files
    std::string english = value;
    for (size_t at; (at = english.find("%L")) != std::string::npos;) english.erase(at, 2);
    const std::string wanted = WindowsPath::WithBackslashes(LowerAscii(english));
    for (const std::string& s : in_.support)
      if (WindowsPath::WithBackslashes(LowerAscii(s)) == wanted) return;
    Error("the licence file " + english + " is not in the support folder");
  }

  // mode:uninstaller:title:display name, or N.
  void LogLine(const ScriptGrammar::Line& line) {
    if (line.closesLog) return;
    const std::vector<std::string>& fields = line.fields;
    if (UpperAscii(fields[0][0]) != 'D' || in_.payload.empty()) return;
    const std::string& uninstaller = fields[1];
    if (!byName_.count(LowerAscii(uninstaller)))
      Error("the uninstaller " + uninstaller + " is not in the payload");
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
    if (source.find('$') != std::string::npos) return;  // known only on the player's machine
    if (code == 'D') return DirectoryLine(source);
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
    if (in_.payload.empty()) return;
    if (support_.count(key)) return;
    Error("the source " + source + " is in neither the payload nor the support folder");
  }

  void DirectoryLine(const std::string& source) {
    bool any = false;
    for (size_t i = 0; i < in_.payload.size(); ++i)
      if (StartsWithNoCase(in_.payload[i].name, source)) {
        installed_[i] = true;
        any = true;
      }
    if (any || in_.payload.empty()) return;
    for (const std::string& s : in_.support)
      if (StartsWithNoCase(s, source)) return;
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
  std::vector<bool> installed_;
  std::vector<Finding> findings_;
  uint64_t total_ = 0;
  int line_ = 0;
  int totalLine_ = 0;
  bool rewriteTotal_ = false;
};

bool IsUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t extra = 0;
    if (c >= 0xC2 && c <= 0xDF)
      extra = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      extra = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      extra = 3;
    else if (c >= 0x80)
      return false;
    if (i + extra >= bytes.size() && extra) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

bool ScriptCheckResult::HasErrors() const {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.level == Finding::Level::Error; });
}

ScriptCheckResult CheckScript(const ScriptCheckInput& input) { return Checker(input).Run(); }

std::string FindingLine(const Finding& finding) {
  const std::string level = finding.level == Finding::Level::Error ? "error: " : "warning: ";
  if (finding.line == 0) return "setup.dat: " + level + finding.text;
  return "setup.dat line " + std::to_string(finding.line) + ": " + level + finding.text;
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
