/*
 * Describes the setup script's line codes and Q options in two static tables, then parses and
 * checks script lines against them. ParseLine picks a rule from the line's code and splits the
 * argument as the rule's split mode says, filling fields and complete. Check then reads that Line
 * and reports how the installer would treat it. ParseArgument and ParseOption build the same
 * results from a separately given code and argument, and from a Q argument. Rule pointers point
 * into the tables, which last for the whole program.
 */
#include "Package/ScriptGrammar.h"

#include "Strings/TextUtil.h"

namespace ScriptGrammar {

namespace {

using K = FieldKind;

const Field kSource{"source", K::Name};
const Field kDestination{"destination", K::Path};
// The finishing-action lines split at '|' rather than ':', so a file path with a drive colon stays
// one field.
const std::vector<Field> kAction{
    {"mark", K::Letter}, {"base", K::Letter}, {"file", K::Path}, {"caption", K::Text}};
const std::vector<Field> kShortcut{{"name", K::Text}, {"target", K::Path}};
const std::vector<Field> kTask{{"name", K::Text}, {"path", K::Path}};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

size_t FindFrom(const std::string& text, char c, size_t from) {
  // Returns npos for a start past the end, so the chained colon searches below stay npos once one
  // fails.
  return from > text.size() ? std::string::npos : text.find(c, from);
}

std::string Tail(const std::string& text, size_t from) {
  // substr throws for a start past the end, so a short line gets an empty tail instead.
  return from < text.size() ? text.substr(from) : std::string();
}

// I: the mode letter at 2, then from 4 the folder and, when three more
// colons follow it, key, value name and suffix. Mode N's folder is a full
// path with a drive letter: its first colon is the path's own.
void SplitInstallDir(const std::string& text, std::vector<std::string>& fields) {
  if (text.size() <= 2) return;
  const char mode = UpperAscii(text[2]);
  fields.push_back(std::string(1, text[2]));
  // Trace for I:N:C:\G:K:V:S: the first colon from 4 is the drive's at 5, so mode N moves on to 8.
  // c2 is 10 and c3 is 12, giving folder C:\G, key K, value V and suffix S.
  size_t c1 = text.size() <= 4 ? std::string::npos : text.find(':', 4);
  if (mode == 'N' && c1 != std::string::npos) c1 = FindFrom(text, ':', c1 + 1);
  const size_t c2 = c1 == std::string::npos ? c1 : FindFrom(text, ':', c1 + 1);
  const size_t c3 = c2 == std::string::npos ? c2 : FindFrom(text, ':', c2 + 1);
  // The folder runs from 4 up to c1, or to the end when c1 is npos.
  fields.push_back(text.size() <= 4 ? std::string()
                                    : text.substr(4, c1 == std::string::npos ? c1 : c1 - 4));
  // Key, value and suffix are added only when all three colons are found.
  if (c3 == std::string::npos) return;
  fields.push_back(text.substr(c1 + 1, c2 - c1 - 1));
  fields.push_back(text.substr(c2 + 1, c3 - c2 - 1));
  fields.push_back(text.substr(c3 + 1));
}

// U: a capital N at 2 closes a log; otherwise the mode letter at 2 and from
// 4 uninstaller : title : display name (the last keeps the rest).
bool SplitLog(const std::string& text, Line& line) {
  if (text.size() > 2 && text[2] == 'N') {
    line.closesLog = true;
    return true;
  }
  if (text.size() <= 2) return false;
  line.fields.push_back(std::string(1, text[2]));
  const size_t c1 = text.size() <= 4 ? std::string::npos : text.find(':', 4);
  const size_t c2 = c1 == std::string::npos ? c1 : text.find(':', c1 + 1);
  // With fewer than two colons after 4 the line is incomplete, holding only the mode field.
  if (c2 == std::string::npos) return false;
  line.fields.push_back(text.substr(4, c1 - 4));
  line.fields.push_back(text.substr(c1 + 1, c2 - c1 - 1));
  // Example: U:S:un.exe:Title:Game: Deluxe yields S, un.exe, Title and Game: Deluxe.
  line.fields.push_back(text.substr(c2 + 1));
  return true;
}

void SplitArgument(const LineRule& rule, const std::string& argument, Line& line) {
  // A Whole rule takes the argument as one field, so such a line is complete whenever ParseLine
  // splits it.
  if (rule.split == Split::Whole) {
    line.fields.push_back(argument);
    line.complete = true;
    return;
  }
  // Splitting into at most the rule's field count lets the last field keep any further separators.
  line.fields = SplitFields(argument, rule.separator, rule.fields.size());
  line.complete = line.fields.size() >= rule.required;
}

// For an F line this builds "an F line needs source:destination" followed by the hint, listing
// only the required fields.
std::string Needs(const LineRule& rule) {
  std::string text = std::string(rule.spoken) + " needs ";
  for (size_t i = 0; i < rule.required; ++i) {
    if (i) text += rule.separator;
    text += rule.fields[i].name;
  }
  return text + rule.hint;
}

}  // namespace

const std::vector<LineRule>& LineRules() {
  // Built on first call. Each entry holds, in order, the code, the spoken name, a description, the
  // split mode, the separator, the fields, the number of required fields and a hint.
  static const std::vector<LineRule> rules = {
      {"A",
       "an A line",
       "the application's name, which %0 stands for",
       Split::Whole,
       ':',
       {{"application name", K::Text}},
       1,
       ""},
      {"C",
       "a C line",
       "a disc: the D, F and X lines after it come from it",
       Split::Separated,
       ':',
       {{"label", K::Text}, {"check file", K::Name}, {"package folder", K::Name}},
       3,
       ""},
      {"D",
       "a D line",
       "copies every file below a folder",
       Split::Separated,
       ':',
       {{"source", K::Name}, kDestination},
       2,
       ""},
      {"E", "an E line", "a finishing action that starts a program", Split::Separated, '|', kAction,
       4, ""},
      {"F",
       "an F line",
       "copies a file, recorded in the open logs",
       Split::Separated,
       ':',
       {kSource, kDestination},
       2,
       ""},
      {"G",
       "a G line",
       "the Start-menu folder of the shortcuts",
       Split::Whole,
       ':',
       {{"program group", K::Path}},
       1,
       ""},
      {"I",
       "an I line",
       "the default destination",
       Split::InstallDir,
       ':',
       {{"mode", K::Letter},
        {"folder", K::Path},
        {"key", K::Key},
        {"value", K::Key},
        {"suffix", K::Path}},
       2,
       " (S below Program Files, N a full path)"},
      {"J",
       "a J line",
       "the folder name added to a folder the player browses to",
       Split::Whole,
       ':',
       {{"folder name", K::Path}},
       1,
       ""},
      {"L",
       "an L line",
       "the total size in bytes, for the progress",
       Split::Whole,
       ':',
       {{"total size", K::Number}},
       1,
       ""},
      {"O", "an O line", "a finishing action that opens a file", Split::Separated, '|', kAction, 4,
       ""},
      {"P",
       "a P line",
       "a picture of the slide show during the copy",
       Split::Separated,
       ':',
       {{"bitmap", K::Name}, {"weight", K::Number}},
       2,
       ""},
      {"Q",
       "a Q line",
       "an option (see the option table)",
       Split::Separated,
       ':',
       {{"option", K::Word}, {"value", K::Text}},
       2,
       ""},
      {"R",
       "an R line",
       "the product's registry key under HKEY_LOCAL_MACHINE",
       Split::Whole,
       ':',
       {{"registry key", K::Key}},
       1,
       ""},
      {"SD", "a shortcut line", "a desktop shortcut", Split::Separated, ':', kShortcut, 2, ""},
      {"S", "a shortcut line", "a Start-menu shortcut", Split::Separated, ':', kShortcut, 2, ""},
      {"U",
       "a U line",
       "opens an installation log and makes its uninstall entry",
       Split::Log,
       ':',
       {{"mode", K::Letter},
        {"uninstaller", K::Path},
        {"title", K::Text},
        {"display name", K::Text}},
       4,
       " (or N to close a log)"},
      {"W", "a W line", "a finishing action that runs a program and waits", Split::Separated, '|',
       kAction, 4, ""},
      {"X",
       "an X line",
       "copies a file, recorded in no log",
       Split::Separated,
       ':',
       {kSource, kDestination},
       2,
       ""},
  };
  return rules;
}

const std::vector<OptionRule>& OptionRules() {
  // Each entry holds the name, the id, a description, the fields, the required count and the words
  // IsListedWord accepts.
  static const std::vector<OptionRule> rules = {
      {"directx",
       OptionId::DirectX,
       "whether and how DirectX is installed",
       {{"mode", K::Word}},
       1,
       {"dialog", "silent", "no"}},
      {"openAL",
       OptionId::OpenAL,
       "whether the OpenAL runtime is installed",
       {{"mode", K::Word}},
       1,
       {"silent", "no"}},
      {"testVolumeLabel",
       OptionId::TestVolumeLabel,
       "whether a disc is known by its volume label",
       {{"test", K::Word}},
       1,
       {"yes", "no"}},
      {"gameexplorer",
       OptionId::GameExplorer,
       "the game description file for Game Explorer",
       {{"file", K::Path}},
       1,
       {}},
      {"geplaytask", OptionId::GePlayTask, "a play task of Game Explorer", kTask, 2, {}},
      {"gesupporttask", OptionId::GeSupportTask, "a support task of Game Explorer", kTask, 2, {}},
      {"filetype",
       OptionId::FileType,
       "a file type the product opens",
       {{"extension", K::Text}, {"class", K::Key}, {"program", K::Path}, {"icon", K::Number}},
       4,
       {}},
      {"registry",
       OptionId::Registry,
       "a registry value the installation writes",
       {{"name", K::Key}, {"type", K::Word}, {"root", K::Word}, {"key", K::Key}, {"data", K::Text}},
       5,
       {}},
      {"publisher",
       OptionId::Publisher,
       "the maker in the list of installed programs",
       {{"publisher", K::Text}},
       1,
       {}},
      {"version",
       OptionId::Version,
       "the version in the list of installed programs",
       {{"version", K::Text}},
       1,
       {}},
      {"url",
       OptionId::Url,
       "the web page in the list of installed programs",
       {{"url", K::Text}},
       1,
       {}},
      {"displayicon",
       OptionId::DisplayIcon,
       "the icon in the list of installed programs",
       {{"icon", K::Path}},
       1,
       {}},
      {"license",
       OptionId::License,
       "a licence page the player accepts before choosing the folder",
       {{"file", K::Name}},
       1,
       {}},
      {"language",
       OptionId::Language,
       "whether the player picks the language before the wizard",
       {{"mode", K::Word}},
       1,
       {"ask"}},
      {"desktop",
       OptionId::Desktop,
       "whether the player may leave out the desktop shortcuts",
       {{"mode", K::Word}},
       1,
       {"ask"}},
  };
  return rules;
}

const LineRule* FindLineRule(const std::string& code) {
  for (const LineRule& rule : LineRules())
    if (EqualsNoCase(code, rule.code)) return &rule;
  return nullptr;
}

const OptionRule* FindOption(const std::string& name) {
  for (const OptionRule& rule : OptionRules())
    if (EqualsNoCase(name, rule.name)) return &rule;
  return nullptr;
}

std::vector<std::string> SplitFields(const std::string& text, char separator, size_t count) {
  std::vector<std::string> fields;
  size_t start = 0;
  // Splits at most count - 1 times: with ':' and count 2, a:b:c gives a and b:c. Empty text or a
  // count of 0 still gives one field.
  for (size_t at;
       fields.size() + 1 < count && (at = text.find(separator, start)) != std::string::npos;
       start = at + 1)
    fields.push_back(text.substr(start, at - start));
  fields.push_back(text.substr(start));
  return fields;
}

std::string CodeOf(const std::string& text) {
  if (text.empty()) return std::string();
  const char code = UpperAscii(text[0]);
  // An S followed by d or D is read as the desktop shortcut code SD.
  if (code == 'S' && text.size() > 1 && UpperAscii(text[1]) == 'D') return "SD";
  return std::string(1, code);
}

Line ParseLine(const std::string& text, int number) {
  Line line;
  line.number = number;
  line.text = text;
  line.rule = text.empty() ? nullptr : FindLineRule(CodeOf(text));
  // A one-character line keeps its rule but gets no fields, so complete stays false.
  if (!line.rule || text.size() < 2) return line;
  const LineRule& rule = *line.rule;
  switch (rule.split) {
    // The tail starts after the code and one character: at 2 for F:a:b, at 3 for an SD line.
    case Split::Whole:
    case Split::Separated:
      // The separator after the code is skipped unread, as the installer does.
      SplitArgument(rule, Tail(text, std::string(rule.code).size() + 1), line);
      break;
    case Split::InstallDir:
      SplitInstallDir(text, line.fields);
      line.complete = text.size() > 3 && text[3] == ':';
      break;
    case Split::Log:
      line.complete = SplitLog(text, line);
      break;
  }
  return line;
}

Line ParseArgument(const char* code, const std::string& argument) {
  Line line;
  line.rule = FindLineRule(code);
  // The text is rebuilt with ':' after the code so Check's separator test passes; number keeps its
  // default.
  line.text = std::string(code) + ":" + argument;
  if (line.rule) SplitArgument(*line.rule, argument, line);
  return line;
}

Option ParseOption(const std::string& argument) {
  Option option;
  const size_t colon = argument.find(':');
  // Without a colon only the name is set, and no rule is looked up.
  option.separated = colon != std::string::npos;
  option.name = argument.substr(0, colon);
  if (!option.separated) return option;
  option.value = argument.substr(colon + 1);
  option.rule = FindOption(option.name);
  if (!option.rule) return option;
  // Example: registry:Path:string:HKLM:Software\X:C:\Dir splits into five fields, and the data
  // keeps C:\Dir whole.
  option.fields = SplitFields(option.value, ':', option.rule->fields.size());
  option.complete = option.fields.size() >= option.rule->required;
  return option;
}

bool IsListedWord(const OptionRule& rule, const std::string& value) {
  for (const char* word : rule.words)
    if (EqualsNoCase(value, word)) return true;
  return false;
}

std::string ListedWords(const OptionRule& rule) {
  std::string text;
  for (size_t i = 0; i < rule.words.size(); ++i) {
    // Joins with commas and "or" before the last word: dialog, silent or no.
    if (i) text += i + 1 == rule.words.size() ? " or " : ", ";
    text += rule.words[i];
  }
  return text;
}

std::vector<Problem> Check(const Line& line) {
  std::vector<Problem> problems;
  auto add = [&](Level level, const std::string& text) {
    problems.push_back({level, line.number, text});
  };
  const std::string& text = line.text;
  if (text.empty()) return problems;
  // A line starting with blanks is an error only if a letter follows them. Otherwise it is a
  // comment, like any line not starting with a letter.
  if (text[0] == ' ' || text[0] == '\t') {
    const size_t first = text.find_first_not_of(" \t");
    if (first != std::string::npos && IsLetter(text[first]))
      add(Level::Error, "blanks before the line code: the installer takes the line for a comment");
    return problems;
  }
  if (!IsLetter(text[0])) return problems;  // a comment
  if (!line.rule) {
    add(Level::Error,
        std::string("unknown line code ") + text[0] + ": the installer ignores the line");
    return problems;
  }
  const LineRule& rule = *line.rule;
  // The argument starts after the code and one separator; for SD that is at 3, so text[2] must be
  // ':'.
  const size_t start = std::string(rule.code).size() + 1;
  if (text.size() < start || text[start - 1] != ':') {
    add(Level::Error, std::string("the line code ") + rule.code + " must be followed by \":\"");
    return problems;
  }
  // The tools ask for the mode's own ":" too, which the installer skips unread.
  const bool modeSeparated = (rule.split != Split::InstallDir && rule.split != Split::Log) ||
                             line.closesLog || (text.size() > 3 && text[3] == ':');
  // An incomplete line and a missing mode separator get the same message listing the required
  // fields.
  if (!line.complete || !modeSeparated) {
    add(Level::Error, Needs(rule));
    return problems;
  }
  // A complete Q line has at least two fields, so fields[0] exists.
  if (rule.code == std::string("Q") && !FindOption(line.fields[0]))
    add(Level::Warning, "unknown Q option " + line.fields[0] + ": the installer ignores it");
  return problems;
}

std::string LogNameFor(const std::string& uninstaller, size_t nameStart) {
  const size_t dot = uninstaller.rfind('.');
  if (dot != std::string::npos && dot > nameStart) return uninstaller.substr(0, dot) + ".log";
  return uninstaller + ".log";
}

}  // namespace ScriptGrammar
