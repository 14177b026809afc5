// The script grammar's table: each code and Q option splits its fields the
// way the installer reads them, and a line that lacks some is reported.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Package/ScriptGrammar.h"

namespace {

using Fields = std::vector<std::string>;

// complete is false when a line has fewer fields than its rule requires.
struct ParseCase {
  const char* text;
  const char* code;
  Fields fields;
  bool complete;
};

TEST(ScriptGrammar, EveryCodeSplitsItsFieldsAsTheInstallerReadsThem) {
  // The last field takes the rest of the line with its colons, as the A, C, U and registry lines
  // show. A lower-case code is read as its capital. An incomplete line may yield fewer fields than
  // it holds: U:D:un.exe stops at the mode.
  const std::vector<ParseCase> cases = {
      {"A:My: Game", "A", {"My: Game"}, true},
      {"C:GAME_2:game2.id:Package\\:x", "C", {"GAME_2", "game2.id", "Package\\:x"}, true},
      {"C:GAME_2:game2.id", "C", {"GAME_2", "game2.id"}, false},
      {"D:Data:Data\\Sub", "D", {"Data", "Data\\Sub"}, true},
      {"E:+|D|game.exe|Play|now", "E", {"+", "D", "game.exe", "Play|now"}, true},
      {"O:+|D|readme.txt", "O", {"+", "D", "readme.txt"}, false},
      {"f:a.dat:b:c", "F", {"a.dat", "b:c"}, true},
      {"F:a.dat", "F", {"a.dat"}, false},
      {"G:Studio\\Game", "G", {"Studio\\Game"}, true},
      {"I:S:Studio\\Game", "I", {"S", "Studio\\Game"}, true},
      // A full path keeps its drive colon; the key, value and suffix follow.
      {"I:N:C:\\Games:Software\\Game:Path:Sub",
       "I",
       {"N", "C:\\Games", "Software\\Game", "Path", "Sub"},
       true},
      // Without all three of key, value and suffix the folder ends at the next colon.
      {"I:S:Game:Software\\Game:Path", "I", {"S", "Game"}, true},
      {"I:S", "I", {"S", ""}, false},
      {"J:Game", "J", {"Game"}, true},
      {"L:auto", "L", {"auto"}, true},
      {"P:Pictures\\a.bmp:1.5", "P", {"Pictures\\a.bmp", "1.5"}, true},
      {"Q:registry:a:string:hklm:k:d", "Q", {"registry", "a:string:hklm:k:d"}, true},
      {"R:Software\\Game", "R", {"Software\\Game"}, true},
      {"S:Play:game.exe", "S", {"Play", "game.exe"}, true},
      {"sD:Play:game.exe", "SD", {"Play", "game.exe"}, true},
      {"SD", "SD", {""}, false},
      {"U:D:un.exe:Title:Name: more", "U", {"D", "un.exe", "Title", "Name: more"}, true},
      {"U:D:un.exe", "U", {"D"}, false},
      {"W:-|D|cfg.exe|Configure", "W", {"-", "D", "cfg.exe", "Configure"}, true},
      {"X:a.cfg:a.cfg", "X", {"a.cfg", "a.cfg"}, true},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The 7 given here is stored as the line's number.
    const ScriptGrammar::Line line = ScriptGrammar::ParseLine(c.text, 7);
    // The assertion stops the case before a null rule would be read.
    ASSERT_NE(line.rule, nullptr);
    EXPECT_EQ(std::string(line.rule->code), c.code);
    EXPECT_EQ(line.fields, c.fields);
    EXPECT_EQ(line.complete, c.complete);
    EXPECT_EQ(line.number, 7);
  }
}

// A U line whose field starts with a capital N closes a log, whatever follows. A lower-case n
// neither closes a log nor makes the line complete.
TEST(ScriptGrammar, OnlyACapitalNClosesALog) {
  EXPECT_TRUE(ScriptGrammar::ParseLine("U:N").closesLog);
  EXPECT_TRUE(ScriptGrammar::ParseLine("u:Nanything").closesLog);
  const ScriptGrammar::Line lower = ScriptGrammar::ParseLine("U:n");
  EXPECT_FALSE(lower.closesLog);
  EXPECT_FALSE(lower.complete);
}

// A comment, an unknown code, an empty line, a digit code and a line with blanks before its code
// all yield no rule.
TEST(ScriptGrammar, CommentsAndUnknownCodesHaveNoRow) {
  for (const char* text : {"# note", "Z:x", "", "1:2", " F:a:b"})
    EXPECT_EQ(ScriptGrammar::ParseLine(text).rule, nullptr) << text;
}

struct OptionCase {
  const char* argument;
  bool known;
  Fields fields;
  bool complete;
};

// The option name is matched in any case. As with lines, the last field keeps its colons, so the
// url and publisher values stay whole.
TEST(ScriptGrammar, EveryOptionSplitsItsValue) {
  const std::vector<OptionCase> cases = {
      {"DirectX:silent", true, {"silent"}, true},
      {"openal:no", true, {"no"}, true},
      {"testvolumelabel:yes", true, {"yes"}, true},
      {"gameexplorer:game.gdf", true, {"game.gdf"}, true},
      {"geplaytask:Play:game.exe:-x", true, {"Play", "game.exe:-x"}, true},
      {"gesupporttask:Help", true, {"Help"}, false},
      {"filetype:.sav:GameSave:game.exe:0", true, {".sav", "GameSave", "game.exe", "0"}, true},
      {"filetype:.sav:GameSave:game.exe", true, {".sav", "GameSave", "game.exe"}, false},
      {"registry:Lang:string:hklm:Software\\Game:a:b",
       true,
       {"Lang", "string", "hklm", "Software\\Game", "a:b"},
       true},
      {"publisher:Studio: Inc", true, {"Studio: Inc"}, true},
      {"version:1.0", true, {"1.0"}, true},
      {"url:http://example.invalid/", true, {"http://example.invalid/"}, true},
      {"displayicon:game.exe,0", true, {"game.exe,0"}, true},
      {"colour:red", false, {}, false},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.argument);
    const ScriptGrammar::Option option = ScriptGrammar::ParseOption(c.argument);
    // separated is true whenever a colon follows the name, even for an unknown option. A bare name
    // is not separated and has no rule.
    EXPECT_TRUE(option.separated);
    EXPECT_EQ(option.rule != nullptr, c.known);
    EXPECT_EQ(option.fields, c.fields);
    EXPECT_EQ(option.complete, c.complete);
  }
  const ScriptGrammar::Option bare = ScriptGrammar::ParseOption("directx");
  EXPECT_FALSE(bare.separated);
  EXPECT_EQ(bare.rule, nullptr);
}

TEST(ScriptGrammar, ListedWordsAreMatchedInAnyCaseAndNamedInMessages) {
  // FindOption ignores case. ListedWords joins the words with commas and a final "or".
  const ScriptGrammar::OptionRule* directx = ScriptGrammar::FindOption("DIRECTX");
  ASSERT_NE(directx, nullptr);
  EXPECT_TRUE(ScriptGrammar::IsListedWord(*directx, "Silent"));
  EXPECT_FALSE(ScriptGrammar::IsListedWord(*directx, "yes"));
  EXPECT_EQ(ScriptGrammar::ListedWords(*directx), "dialog, silent or no");
  EXPECT_EQ(ScriptGrammar::ListedWords(*ScriptGrammar::FindOption("testvolumelabel")), "yes or no");
}

struct CheckCase {
  const char* text;
  ScriptGrammar::Level level;
  const char* message;  // nullptr: no problem
};

// Each faulty line gives exactly one problem, and only the unknown Q option is a warning. In the
// cases with no problem the level is not read.
TEST(ScriptGrammar, CheckReportsWhatALineLacks) {
  using L = ScriptGrammar::Level;
  const std::vector<CheckCase> cases = {
      {" F:a:b", L::Error,
       "blanks before the line code: the installer takes the line for a comment"},
      {"Z:x", L::Error, "unknown line code Z: the installer ignores the line"},
      {"A", L::Error, "the line code A must be followed by \":\""},
      {"SDx:a:b", L::Error, "the line code SD must be followed by \":\""},
      {"C:a:b", L::Error, "a C line needs label:check file:package folder"},
      {"D:a", L::Error, "a D line needs source:destination"},
      {"E:+|D|x", L::Error, "an E line needs mark|base|file|caption"},
      {"W:+", L::Error, "a W line needs mark|base|file|caption"},
      {"F:a", L::Error, "an F line needs source:destination"},
      {"I:S", L::Error, "an I line needs mode:folder (S below Program Files, N a full path)"},
      {"P:a.bmp", L::Error, "a P line needs bitmap:weight"},
      {"Q:directx", L::Error, "a Q line needs option:value"},
      {"Q:colour:red", L::Warning, "unknown Q option colour: the installer ignores it"},
      {"SD:Play", L::Error, "a shortcut line needs name:target"},
      {"S:Play", L::Error, "a shortcut line needs name:target"},
      // The installer skips the mode's colon unread; the tools want it.
      {"U:Dx:un.exe:T:N", L::Error,
       "a U line needs mode:uninstaller:title:display name (or N to close a log)"},
      {"U:D:un.exe:T", L::Error,
       "a U line needs mode:uninstaller:title:display name (or N to close a log)"},
      {"X:a", L::Error, "an X line needs source:destination"},
      {"U:N", L::Error, nullptr},
      {"# any comment", L::Error, nullptr},
      {"Q:directx:no", L::Error, nullptr},
      {"L:auto", L::Error, nullptr},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto problems = ScriptGrammar::Check(ScriptGrammar::ParseLine(c.text, 3));
    if (!c.message) {
      EXPECT_TRUE(problems.empty());
      continue;
    }
    // The assertion keeps problems[0] from being read when the list is empty.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].level, c.level);
    EXPECT_EQ(problems[0].line, 3);
    EXPECT_EQ(problems[0].text, c.message);
  }
}

// No code or option name appears twice, and no rule requires more fields than it names.
TEST(ScriptGrammar, TableRowsAreUniqueAndNameTheFieldsTheyRequire) {
  std::set<std::string> codes;
  for (const ScriptGrammar::LineRule& rule : ScriptGrammar::LineRules()) {
    EXPECT_TRUE(codes.insert(rule.code).second) << rule.code;
    EXPECT_LE(rule.required, rule.fields.size()) << rule.code;
  }
  std::set<std::string> options;
  for (const ScriptGrammar::OptionRule& rule : ScriptGrammar::OptionRules()) {
    EXPECT_TRUE(options.insert(rule.name).second) << rule.name;
    EXPECT_LE(rule.required, rule.fields.size()) << rule.name;
  }
}

TEST(ScriptGrammar, LogNameReplacesOnlyTheNamesOwnExtension) {
  EXPECT_EQ(ScriptGrammar::LogNameFor("Uninstall.exe"), "Uninstall.log");
  EXPECT_EQ(ScriptGrammar::LogNameFor(".exe"), ".exe.log");
  EXPECT_EQ(ScriptGrammar::LogNameFor("tools.d\\un"), "tools.log");
  EXPECT_EQ(ScriptGrammar::LogNameFor("C:\\Games.x\\un", 11), "C:\\Games.x\\un.log");
  EXPECT_EQ(ScriptGrammar::LogNameFor("C:\\Games.x\\un.exe", 11), "C:\\Games.x\\un.log");
}

}  // namespace
