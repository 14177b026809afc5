#pragma once
// The setup script's grammar, once for the installer and the tools: a table
// of line codes and one of Q options, each row with its fields, the kind of
// each field and what the line or option means. A line is split here by its
// row's rule exactly as the installer splits it; what a tool adds (stricter
// checks, its own wording) it adds on top of these fields.
//
// Adding a Q option is one row of OptionRules() plus its meaning where the
// installer carries out options.
#include <string>
#include <vector>

namespace ScriptGrammar {

enum class FieldKind {
  Text,    // shown to the player, or a name of the product
  Letter,  // one character that picks a mode
  Name,    // a file or folder of the package (or beside it)
  Path,    // a place on the player's machine, mostly below the destination
  Key,     // a registry key or value name
  Number,  // a number (strtoll's forms, or a float for a weight)
  Word,    // one of the row's listed words, in any case
};

struct Field {
  const char* name;  // as messages name it: "source", "display name"
  FieldKind kind;
};

// How a row's line splits into its fields.
enum class Split {
  Whole,       // the rest of the line after the code and one separator character
  Separated,   // at the first separators; the last field keeps the rest
  InstallDir,  // I: mode letter, folder [: key : value : suffix]; an N folder keeps its drive colon
  Log,         // U: mode letter, uninstaller : title : display name; a capital N closes a log
};

struct LineRule {
  const char* code;     // "A" .. "X", and "SD"
  const char* spoken;   // "an A line", "a shortcut line": for messages
  const char* meaning;  // what the line does
  Split split;
  char separator;  // between fields (":" or "|")
  std::vector<Field> fields;
  size_t required;   // fields the installer needs to carry the line out
  const char* hint;  // added to the "needs" message, or ""
};

enum class OptionId {
  DirectX,
  OpenAL,
  TestVolumeLabel,
  GameExplorer,
  GePlayTask,
  GeSupportTask,
  FileType,
  Registry,
  Publisher,
  Version,
  Url,
  DisplayIcon,
  License,
  Language,
  Desktop,
};

struct OptionRule {
  const char* name;  // as the documentation writes it; matched in any case
  OptionId id;
  const char* meaning;
  std::vector<Field> fields;       // of the value, split at ":"; the last keeps the rest
  size_t required;                 // fields a value needs to be carried out
  std::vector<const char*> words;  // the values a Word field takes
};

const std::vector<LineRule>& LineRules();
const std::vector<OptionRule>& OptionRules();

// The row of a code ("SD" before "S"), or null.
const LineRule* FindLineRule(const std::string& code);
// The row of a Q option (any case), or null.
const OptionRule* FindOption(const std::string& name);

// A script line split by its row.
struct Line {
  int number = 0;
  std::string text;                // as written
  const LineRule* rule = nullptr;  // null: fewer than two characters, or a code no row has
  std::vector<std::string> fields;
  bool complete = false;   // has the fields the installer needs
  bool closesLog = false;  // U:N
};

// The line's code, as the installer reads it: its first character in upper
// case, "SD" when an S is followed by a D in any case.
std::string CodeOf(const std::string& text);
Line ParseLine(const std::string& text, int number = 0);
// The fields of a Whole or Separated row's argument (the line after its
// code and separator).
Line ParseArgument(const char* code, const std::string& argument);

// A Q line's argument split into option and value, and the value by the
// option's row.
struct Option {
  const OptionRule* rule = nullptr;  // null: unknown option, or no ":" after it
  bool separated = false;            // the argument had "option:value"
  std::string name;
  std::string value;
  std::vector<std::string> fields;
  bool complete = false;
};
Option ParseOption(const std::string& argument);

// Splits at the first count - 1 separators; fewer fields when the text has
// fewer separators. The last field keeps the rest.
std::vector<std::string> SplitFields(const std::string& text, char separator, size_t count);

// Whether value is one of the row's words (any case).
bool IsListedWord(const OptionRule& rule, const std::string& value);
// "dialog, silent or no".
std::string ListedWords(const OptionRule& rule);

// The problems a line has against its row, in the words setup-pack uses.
enum class Level { Warning, Error };
struct Problem {
  Level level = Level::Error;
  int line = 0;
  std::string text;
};
std::vector<Problem> Check(const Line& line);

// The installation log's name for an uninstaller: its extension replaced by
// ".log". Only a "." after the name's first character (from nameStart)
// starts the extension.
std::string LogNameFor(const std::string& uninstaller, size_t nameStart = 0);

}  // namespace ScriptGrammar
