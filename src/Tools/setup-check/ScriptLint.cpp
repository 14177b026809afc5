/*
 * Checks a loaded script for lines the installer would ignore, misread or refuse, then adds
 * file-wide checks and the product checks shared with setup-pack. Linter::Run reads the raw script
 * bytes and checks each line as written. It then expands the line with the loaded setup object and
 * checks the result by its code. Fields such as line_, cdCurrent_, actions_ and logStack_ carry
 * state from one line to the next. The CRC list is compared with the files at hand, the shared
 * product findings are merged without repeating earlier ones, and all findings are sorted by line.
 * LintScript needs a ProductCheck whose Run created the setup object.
 */
#include "Tools/setup-check/ScriptLint.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Os/FileOps.h"
#include "Package/ContainedPath.h"
#include "Package/Crc32.h"
#include "Package/CrcList.h"
#include "Package/ScriptGrammar.h"
#include "Package/ScriptReach.h"
#include "Setup/BuiltInTexts.h"
#include "Setup/Localization.h"
#include "Setup/TextHelpers.h"
#include "Tools/setup-pack/ScriptCheck.h"
#include "Strings/WindowsPath.h"

namespace SetupCheck {
namespace {

// The longest line the installer supports, before its CR LF.
constexpr size_t kMaxLineLength = 998;

// The loaded table's text of a key, for the shared product check.
bool FindLoadedText(const std::string& key, std::string& text) {
  // When no text source is set, no key is found.
  ITextSource* source = GTextSource();
  return source && source->Find(key, text);
}

// A "$" reference runs over as many of these ASCII letters, digits and underscores as follow it.
bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

class Linter {
 public:
  // setup_ binds to check.Setup() at once, so check must already have created its app.
  explicit Linter(ProductCheck& check) : check_(check), setup_(check.Setup()) {}

  std::vector<LintWarning> Run() {
    std::vector<ScriptLine> expandedLines;
    for (const NumberedLine& line : ReadScriptLines(check_.ScriptBytes())) {
      // Empty lines are skipped before line_ is set, so they never carry a finding.
      if (line.text.empty()) continue;  // dropped by the installer
      // line_ tags every Error and Warn call until it is reset below.
      line_ = line.number;
      CheckRawLine(line);
      std::string expanded = line.text;
      // Expansion uses the loaded table and settings, so each line's code and fields are checked
      // as the installer will see them.
      setup_.ExpandLine(expanded, false);
      CheckLine(expanded);
      expandedLines.push_back({line.number, expanded, line.endedByCrLf});
    }
    for (const ScriptReach::Finding& finding : ScriptReach::Check(expandedLines))
      warnings_.push_back({finding.line, finding.text, Level::Warning});
    line_ = 0;
    if (!sawTotalSize_) Error("no L line: the total size stays 0, which makes the script invalid");
    if (!check_.HasStringTable())
      Warn(check_.StringTableFileFound()
               ? "setup.csv could not be read (see the diagnostic lines): every \"$\" reference "
                 "expands to nothing"
               : "no string table (setup.csv) beside the script: every \"$\" reference expands "
                 "to nothing");
    if (check_.HasFileList() && !check_.FileListIntact())
      Error("the file list is damaged: the installer uses only what it could read of it");
    CheckCrcList();
    AddProductFindings();
    std::stable_sort(warnings_.begin(), warnings_.end(),
                     [](const LintWarning& a, const LintWarning& b) { return a.line < b.line; });
    return warnings_;
  }

 private:
  void Error(const std::string& text) { warnings_.push_back({line_, text, Level::Error}); }
  void Warn(const std::string& text) { warnings_.push_back({line_, text, Level::Warning}); }

  // Checks that look at the line as written: its length, stray line ends and
  // its "$" references.
  void CheckRawLine(const NumberedLine& line) {
    const std::string& text = line.text;
    // A line not ended by CR LF may be one character longer: 998 with CR LF, 999 without.
    const size_t limit = kMaxLineLength + (line.endedByCrLf ? 0 : 1);
    if (text.size() > limit)
      Warn("the line has " + std::to_string(text.size()) + " characters; the installer supports " +
           std::to_string(limit));
    // The reader splits only at CR LF, so a lone LF or CR stays inside the line's text.
    if (text.find('\n') != std::string::npos)
      Error(
          "a line feed without a carriage return before it does not end a line (lines end with "
          "CR LF): the text after it belongs to this line");
    if (text.find('\r') != std::string::npos)
      Error("a carriage return without a line feed after it does not end a line");
    // Without a table every reference expands to nothing, and Run warns about that once, so the
    // per-key checks are skipped.
    if (!check_.HasStringTable()) return;
    ITextSource* source = GTextSource();
    // A "$" in the last position is never expanded.
    for (size_t at = text.find('$'); at != std::string::npos && at + 1 < text.size();
         at = text.find('$', at + 1)) {
      // For example, in "$TITLE." the key is "TITLE", and in "a$ b" it is empty.
      size_t end = at + 1;
      while (end < text.size() && IsKeyChar(text[end])) ++end;
      const std::string key = text.substr(at + 1, end - at - 1);
      std::string found, builtIn;
      const bool hasBuiltIn = FindBuiltInText(key, builtIn);
      if (key.empty())
        Error("a \"$\" without a key after it is replaced by nothing");
      else if ((!source || !source->Find(key, found)) && !hasBuiltIn)
        Error("the string table has no key " + key + ": \"$" + key + "\" expands to nothing");
      // A key without text in some language is the product check's, told
      // at its table line for every language.
    }
  }

  void CheckLine(const std::string& line) {
    if (line.size() < 2) {
      Warn("a line of fewer than two characters is ignored");
      return;
    }
    const char code = UpperAscii(line[0]);
    // A blank first character makes the installer read a comment; only a letter as the first
    // non-blank looks like a misplaced code.
    if (line[0] == ' ' || line[0] == '\t') {
      const size_t first = line.find_first_not_of(" \t");
      if (first != std::string::npos && std::isalpha(static_cast<unsigned char>(line[first])))
        Error("blanks before the line code: the installer takes the line for a comment");
      return;
    }
    // Any other non-letter first character marks a comment, which is left alone.
    if (!std::isalpha(static_cast<unsigned char>(code))) return;  // a comment
    const ScriptGrammar::Line parsed = ScriptGrammar::ParseLine(line);
    if (!parsed.rule) {
      Error(std::string("unknown line code ") + line[0] + ": the line is ignored");
      return;
    }
    // code is upper-cased, so lower-case codes take the same branches; A, G, I, J and R get no
    // check beyond the grammar.
    switch (code) {
      case 'A':
      case 'G':
      case 'I':
      case 'J':
      case 'R':
        return;
      case 'C':
        return CdLine(parsed);
      case 'D':
        return DirectoryLine(parsed);
      case 'E':
      case 'O':
      case 'W':
        return FinishingActionLine(line);
      case 'F':
      case 'X':
        return FileLine(parsed);
      case 'L':
        return TotalSizeLine(parsed.fields[0]);
      case 'P':
        return PictureLine(parsed);
      case 'Q':
        // substr(2) drops the code and the character after it.
        return OptionLine(line.substr(2));
      case 'S':
        if (!parsed.complete)
          Error("a shortcut line without \":\" between name and target is ignored");
        return;
      default:  // U
        return LogLine(line, parsed);
    }
  }

  void CdLine(const ScriptGrammar::Line& parsed) {
    if (!parsed.complete) {
      Error(
          "a C line needs three fields (label:check file:package directory): the script is "
          "invalid and the lines after it are not run");
      return;
    }
    // After a complete C line, D lines name directories of the disc and are not checked against
    // disk or list.
    cdCurrent_ = true;
  }

  void DirectoryLine(const ScriptGrammar::Line& parsed) {
    if (!parsed.complete) {
      Error("a D line without \":\" between source and destination is ignored");
      return;
    }
    const std::string& source = parsed.fields[0];
    if (cdCurrent_) return;  // expanded from the disc during the copy
    std::vector<FileOps::DirEntry> entries;
    // If ListDirectory succeeds, the directory exists beside the script.
    if (FileOps::ListDirectory(setup_.Package().sourceDir + source, entries)) return;
    // Not on disk: the installer turns to the file list.
    const auto& listed = check_.FileList();
    // A listed name that starts with the source, ignoring case, is enough: "data\" matches
    // "data\a.bin".
    const bool any = std::any_of(listed.begin(), listed.end(), [&](const ListedFile& file) {
      return StartsWithNoCase(file.name, source);
    });
    if (any) return;
    // The message names the places the installer would have looked: the package, payload/, the
    // file list, or none.
    const std::string where =
        check_.Package()               ? " is not in the package"
        : !check_.PayloadDir().empty() ? " is neither beside the script nor in payload/"
        : check_.HasFileList()         ? " is neither beside the script nor named by the file list"
                                       : " is not beside the script and no file list was given";
    Error("the directory " + source + where + ": the line adds no files");
  }

  void FinishingActionLine(const std::string& line) {
    // Every E, O and W line counts, even a malformed one, so the limit depends on position in the
    // script.
    if (++actions_ > CSetupObject::kMaxFinishingActions) {
      Error("finishing action " + std::to_string(actions_) +
            " is ignored: the installer keeps at most ten");
      return;
    }
    // In "E:x|y|setup.exe|Run" a further "|" follows index 6; a line of six characters or fewer
    // has no room for a caption.
    if (line.size() <= 6 || line.find('|', 6) == std::string::npos) {
      Error("a finishing action without \"|\" before a caption is never offered");
      return;
    }
    // The mark sits at index 2 and the base at 4, one character each, so the bars belong at 3 and
    // 5.
    if (line[3] != '|' || line[5] != '|')
      Warn("a finishing action is written as mark|base|file|caption after the colon");
  }

  void FileLine(const ScriptGrammar::Line& parsed) {
    if (!parsed.complete)
      Error(std::string(parsed.rule->spoken) +
            " without \":\" between source and destination is ignored");
    else if (parsed.fields[1].empty())
      Error(std::string(parsed.rule->spoken) +
            " with an empty destination fails when it is installed");
  }

  void TotalSizeLine(const std::string& argument) {
    sawTotalSize_ = true;
    // "auto" passes only when Run replaced an L:auto line; any other non-number fails the digit
    // check below.
    if (EqualsNoCase(argument, "auto") && check_.AutoTotal()) return;  // setup-pack fills it in
    const char* start = argument.c_str();
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex and leading-0 octal, so "0x400" gives 1024.
    const long long value = std::strtoll(start, &end, 0);
    if (end == start)
      Error("an L line without a number makes the script invalid; the lines after it are not run");
    else if (value == 0)
      Error("a total size of 0 makes the script invalid");
  }

  void PictureLine(const ScriptGrammar::Line& parsed) {
    if (!parsed.complete) {
      Error("a P line without \":\" between bitmap and weight is ignored");
      return;
    }
    const std::string& weightText = parsed.fields[1];
    float weight = 0;
    // sscanf reads a leading number, so "1.5x" gives 1.5 and passes; only text with no leading
    // number is flagged.
    if (std::sscanf(weightText.c_str(), "%f", &weight) != 1)
      Warn("the picture weight " + weightText + " is not a number: it counts as 0");
  }

  void OptionLine(const std::string& argument) {
    using ScriptGrammar::OptionId;
    const ScriptGrammar::Option parsed = ScriptGrammar::ParseOption(argument);
    if (!parsed.separated) {
      Error("a Q line without \":\" between option and value is ignored");
      return;
    }
    const std::string& option = parsed.name;
    const std::string& value = parsed.value;
    if (!parsed.rule) {
      Error("unknown Q option " + option + ": the line is ignored");
      return;
    }
    const ScriptGrammar::OptionRule& rule = *parsed.rule;
    // An option with a word list is checked only against that list; the other options go on to
    // their own cases.
    if (!rule.words.empty()) {
      if (!ScriptGrammar::IsListedWord(rule, value))
        Error("the value " + value + " of the option " + option + " is not " +
              ScriptGrammar::ListedWords(rule) + ": the line is ignored");
      return;
    }
    switch (rule.id) {
      case OptionId::GePlayTask:
      case OptionId::GeSupportTask:
        if (!parsed.complete)
          Error("a Game Explorer task without \":\" between name and path is skipped");
        return;
      case OptionId::FileType:
        if (!parsed.complete) Error("a file type needs four fields (extension:class:program:icon)");
        return;
      case OptionId::Registry: {
        RegistryEntry entry;
        if (!ScriptInterpreter::ParseRegistryEntry(value, entry))
          Error("the registry value is not name:string:hklm:key:data: no entry is made");
        return;
      }
      case OptionId::DisplayIcon:
        // A leading separator, as in "\app.ico", or any colon, as in "C:\app.ico", means the name
        // is not relative.
        if (!value.empty() &&
            (WindowsPath::IsSeparator(value[0]) || value.find(':') != std::string::npos))
          Error("the display icon " + value +
                " is a file of the installation folder, named relative to it");
        return;
      case OptionId::License:
        LicenseOption(value);
        return;
      case OptionId::Publisher:
      case OptionId::Version:
      case OptionId::Url:
        if (value.empty())
          Warn("the option " + option +
               " is empty: the list of installed programs shows nothing for it");
        return;
      default:
        return;
    }
  }

  // The installer shows only a text or RTF file, and only from the package's
  // own support files.
  void LicenseOption(const std::string& value) {
    if (value.empty()) {
      Error("the licence option names no file: the installer stops at its licence page");
      return;
    }
    // Containment and extension are checked separately, so one file can get both findings.
    if (!ContainedPath::IsContained(value))
      Error("the licence file " + value + " is not a support file of the package");
    if (!EndsWithNoCase(value, ".txt") && !EndsWithNoCase(value, ".rtf"))
      Warn("the licence file " + value + " is neither .txt nor .rtf: it is shown as plain text");
  }

  void LogLine(const std::string& line, const ScriptGrammar::Line& parsed) {
    // A closing line pops the most recently opened log.
    if (parsed.closesLog) {
      if (logStack_.empty())
        Warn("U:N closes no log: none is open");
      else
        logStack_.pop_back();
      return;
    }
    if (!parsed.complete) {
      // A three-character "U:n" gets its own message, since only "U:N" closes a log.
      Error(line.size() == 3 && line[2] == 'n'
                ? "only an upper-case U:N closes a log: the line is ignored"
                : "a U line needs mode:uninstaller:title:display name: the line is ignored");
      return;
    }
    logStack_.push_back(ScriptGrammar::LogNameFor(parsed.fields[1]));
  }

  // The checks setup-pack build makes, so that both tools pass and refuse
  // the same products. A line the lines above already spoke of at the same
  // level keeps their words.
  void AddProductFindings() {
    SetupPack::ScriptCheckInput input;
    input.script = check_.ScriptBytes();
    // A package's list names what build turned the sources into; its
    // support files are not listed, so its sources are build's to check.
    input.sourcesKnown = !check_.Package();
    input.uninstallersPlacedLater = true;
    if (!check_.Package())
      for (const ListedFile& file : check_.FileList()) {
        // A .gz entry is passed under its unpacked name, with its stored size and the gzip flag.
        const bool gzip = HasGzExtension(file.name);
        input.payload.push_back(
            {gzip ? StripGzExtension(file.name) : file.name, file.storedSize, gzip});
      }
    // Without payload/ or a file list the folder is the payload, as the
    // installer reads loose files beside the script: a source that is not
    // there is missing for both.
    if (!check_.Package() && !check_.HasFileList()) {
      std::vector<std::string> loose;
      ListSupport(setup_.Package().sourceDir, "", loose);
      for (const std::string& name : loose) {
        if (IsProductFile(name)) continue;
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(
            std::filesystem::u8path(FileOps::NativePath(setup_.Package().sourceDir + name)), ec);
        // A size that cannot be read is passed as 0.
        input.payload.push_back({name, ec ? 0 : static_cast<uint64_t>(size), false});
      }
    }
    const std::string support = setup_.Package().sourceDir + "support";
    if (!check_.Package()) ListSupport(support, "", input.support);
    std::string table;
    // The table text is passed only when the file exists and can be read; haveTable says
    // separately whether the loader accepted it.
    if (check_.StringTableFileFound() &&
        FileOps::ReadWholeFile(setup_.Package().sourceDir + "setup.csv", table))
      input.table = &table;
    input.haveTable = check_.HasStringTable();
    input.findText = FindLoadedText;
    for (const SetupPack::Finding& f : SetupPack::CheckProduct(input).findings) {
      const Level level =
          f.level == SetupPack::Finding::Level::Error ? Level::Error : Level::Warning;
      // Said already means said as gravely: a warning there must not hide
      // an error that build stops at.
      const bool said = std::any_of(warnings_.begin(), warnings_.end(), [&](const LintWarning& w) {
        // A finding counts as said when an earlier one has the same file and line, and also the
        // same text for a file-wide finding, and is at least as grave: an earlier error covers
        // either level, an earlier warning covers only a warning.
        return w.file == f.file && w.line == f.line && (f.line != 0 || w.text == f.text) &&
               (w.level == Level::Error || level == Level::Warning);
      });
      // A file-wide setup.dat finding is also dropped when no payload is known.
      if (said || (f.line == 0 && f.file == "setup.dat" && input.payload.empty())) continue;
      warnings_.push_back(
          {f.line, f.text,
           f.level == SetupPack::Finding::Level::Error ? Level::Error : Level::Warning, f.file});
    }
  }

  // The product's own files beside the script, and its support folder: not
  // loose payload.
  static bool IsProductFile(const std::string& name) {
    // Matching ignores case, so "SETUP.DAT" and "Support\x" count as product files.
    for (const char* own : {"setup.dat", "setup.csv", "setup.crc"})
      if (EqualsNoCase(name, own)) return true;
    return StartsWithNoCase(name, "support\\");
  }

  // Names are built relative to the first dir with backslashes, so support/img/a.bmp listed from
  // support gives "img\a.bmp"; disk paths are joined with "/". A directory that cannot be listed
  // adds nothing.
  static void ListSupport(const std::string& dir, const std::string& prefix,
                          std::vector<std::string>& names) {
    std::vector<FileOps::DirEntry> entries;
    if (!FileOps::ListDirectory(dir, entries)) return;
    for (const FileOps::DirEntry& entry : entries) {
      if (entry.isDirectory)
        ListSupport(dir + "/" + entry.name, prefix + entry.name + "\\", names);
      else
        names.push_back(prefix + entry.name);
    }
  }

  // Every entry of the CRC list against the file it names, where that file
  // is at hand: beside the script, in payload/, or in the package.
  void CheckCrcList() {
    for (const auto& entry : setup_.crcList) {
      uint32_t crc = 0;
      std::string problem;
      // A file not at hand leaves problem empty and is passed over; a failure with a reason
      // becomes an error against setup.crc.
      if (!CrcOfNamed(entry.name, crc, problem)) {
        if (!problem.empty())
          warnings_.push_back({0, entry.name + ": " + problem, Level::Error, "setup.crc"});
        continue;
      }
      if (crc == entry.crc) continue;
      char text[96];
      // Both values print as eight hex digits, as in 0000abcd.
      std::snprintf(text, sizeof text, ": listed as %08x, the file's CRC-32 is %08x", entry.crc,
                    crc);
      warnings_.push_back(
          {0, entry.name + text + " (the installer stops at it)", Level::Error, "setup.crc"});
    }
  }

  // False with an empty problem when the file is not at hand.
  bool CrcOfNamed(const std::string& name, uint32_t& crc, std::string& problem) {
    std::string bytes;
    if (check_.Package() == nullptr) {
      // For a directory the file is looked for beside the script first, then in payload/.
      if (FileOps::ReadWholeFile(setup_.Package().sourceDir + name, bytes) ||
          (!check_.PayloadDir().empty() &&
           FileOps::ReadWholeFile(SetWithTrailingSlash(check_.PayloadDir()) + name, bytes))) {
        crc = Crc32::Of(bytes);
        return true;
      }
      return false;
    }
    // In a package, the first listed file whose name, with .gz removed, equals the entry's name
    // (ignoring case) is used; if none matches, the file is not at hand.
    for (const ListedFile& file : check_.FileList())
      if (EqualsNoCase(StripGzExtension(file.name), name))
        return check_.Package()->CrcOf(file, crc, problem);
    return false;
  }

  ProductCheck& check_;
  CSetupObject& setup_;
  std::vector<LintWarning> warnings_;
  int line_ = 0;
  bool cdCurrent_ = false;
  bool sawTotalSize_ = false;
  size_t actions_ = 0;
  std::vector<std::string> logStack_;
};

}  // namespace

// Each call lints with a new Linter, so no state carries over between calls.
std::vector<LintWarning> LintScript(ProductCheck& check) { return Linter(check).Run(); }

}  // namespace SetupCheck
