// Every rule of setup-pack's script check: a small script that breaks it
// gives the rule's message on the line that breaks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/setup-pack/ScriptCheck.h"

namespace {

using SetupPack::Finding;

// A string table of three keys: one with text, one without, one whose text
// would split the line.
bool FindText(const std::string& key, std::string& text) {
  if (key == "GOOD")
    text = "Game";
  else if (key == "BLANK")
    text.clear();
  else if (key == "SPLIT")
    text = "a:b";
  else
    return false;
  return true;
}

enum class Payload { GameAndData, Empty, AllEmpty, Many };

struct Case {
  const char* name;
  std::string script;
  int line;
  Finding::Level level;
  std::string text;
  Payload payload = Payload::GameAndData;
  bool table = false;
};

SetupPack::ScriptCheckInput InputFor(const Case& c) {
  SetupPack::ScriptCheckInput input;
  input.script = c.script;
  switch (c.payload) {
    case Payload::GameAndData:
      input.payload = {
          {"game.exe", 10, false}, {"Data\\a.bin", 5, true}, {"Uninstall.exe", 3, false}};
      break;
    case Payload::Empty:
      break;
    case Payload::AllEmpty:
      input.payload = {{"game.exe", 0, false}};
      break;
    case Payload::Many:
      for (int i = 0; i < 12; ++i) input.payload.push_back({"f" + std::to_string(i), 1, false});
      break;
  }
  input.support = {"Pictures\\a.bmp"};
  input.haveTable = c.table;
  input.findText = FindText;
  return input;
}

// Installs every file of the usual payload, so that only the case's own
// line has something to say.
const std::string kHead =
    "A:Game\r\nL:auto\r\nF:game.exe:game.exe\r\nD:Data:Data\r\nF:Uninstall.exe:u.exe\r\n";
const int kNext = 6;  // the line after kHead

TEST(ScriptCheckRules, EachRuleGivesItsMessageOnItsLine) {
  using L = Finding::Level;
  const std::vector<Case> cases = {
      {"dollar without key", kHead + "A:Game$:x\r\n", kNext, L::Error,
       "a \"$\" without a key after it becomes nothing (write the text itself)"},
      {"missing key", kHead + "G:$NOPE\r\n", kNext, L::Error,
       "the string table has no key NOPE: \"$NOPE\" would become nothing", Payload::GameAndData,
       true},
      {"empty text", kHead + "G:$BLANK\r\n", kNext, L::Error,
       "the string table's default column has no text for BLANK: \"$BLANK\" would become nothing",
       Payload::GameAndData, true},
      {"text that splits", kHead + "G:$SPLIT\r\n", kNext, L::Warning,
       "the text of SPLIT holds \":\" or \"|\", which split the line where it is inserted",
       Payload::GameAndData, true},
      {"stray line feed", kHead + "A:x\ny\r\n", kNext, L::Error,
       "a line feed or carriage return alone does not end a line: save the script with CR LF line "
       "ends"},
      {"blanks before code", kHead + "  F:game.exe:x\r\n", kNext, L::Error,
       "blanks before the line code: the installer takes the line for a comment"},
      {"unknown code", kHead + "Z:x\r\n", kNext, L::Error,
       "unknown line code Z: the installer ignores the line"},
      {"code without colon", kHead + "SD-Play:game.exe\r\n", kNext, L::Error,
       "the line code SD must be followed by \":\""},
      {"C short", kHead + "C:DISC:id.txt\r\n", kNext, L::Error,
       "a C line needs label:check file:package folder"},
      {"E short", kHead + "E:+|D|game.exe\r\n", kNext, L::Error,
       "an E line needs mark|base|file|caption"},
      {"I short", kHead + "I:S\r\n", kNext, L::Error,
       "an I line needs mode:folder (S below Program Files, N a full path)"},
      {"P short", kHead + "P:Pictures\\a.bmp\r\n", kNext, L::Error, "a P line needs bitmap:weight"},
      {"Q short", kHead + "Q:directx\r\n", kNext, L::Error, "a Q line needs option:value"},
      {"Q unknown", kHead + "Q:colour:red\r\n", kNext, L::Warning,
       "unknown Q option colour: the installer ignores it"},
      {"licence not packed", kHead + "Q:license:Legal\\EULA%L.txt\r\n", kNext, L::Error,
       "the licence file Legal\\EULA.txt is not in the support folder"},
      {"display icon elsewhere", kHead + "Q:displayicon:other.exe,0\r\n", kNext, L::Warning,
       "the display icon other.exe,0 names no file of the payload"},
      {"shortcut short", kHead + "S:Play\r\n", kNext, L::Error,
       "a shortcut line needs name:target"},
      {"U short", kHead + "U:D:Uninstall.exe\r\n", kNext, L::Error,
       "a U line needs mode:uninstaller:title:display name (or N to close a log)"},
      {"uninstaller missing", kHead + "U:D:gone.exe:Game:Game\r\n", kNext, L::Error,
       "the uninstaller gone.exe is not in the payload"},
      {"F short", kHead + "F:game.exe\r\n", kNext, L::Error, "an F line needs source:destination"},
      {"X empty destination", kHead + "X:game.exe:\r\n", kNext, L::Error,
       "an X line needs a source and a destination"},
      {"source unknown", kHead + "F:nothing.dat:x\r\n", kNext, L::Error,
       "the source nothing.dat is in neither the payload nor the support folder"},
      {"folder unknown", kHead + "D:Nowhere:x\r\n", kNext, L::Error,
       "the folder Nowhere is in neither the payload nor the support folder"},
      {"second L", kHead + "L:18\r\n", kNext, L::Warning, "a second L line: the last one counts"},
      {"L not a number", "A:Game\r\nL:lots\r\n", 2, L::Error,
       "an L line needs a number of bytes or \"auto\""},
      {"L zero", "A:Game\r\nL:0\r\n", 2, L::Error,
       "an L total of 0 makes the script invalid (write L:auto)"},
      {"L differs", "A:Game\r\nL:5\r\nF:game.exe:g\r\nD:Data:D\r\nF:Uninstall.exe:u\r\n", 2,
       L::Warning, "the L line says 5 bytes, the payload holds 18 (write L:auto)"},
      {"empty payload", "A:Game\r\nL:auto\r\n", 0, L::Warning,
       "the payload is empty: the package installs no files", Payload::Empty},
      {"all empty", "A:Game\r\nL:auto\r\nF:game.exe:g\r\n", 0, L::Warning,
       "every payload file is empty: the L line gets 1, as 0 makes the script invalid",
       Payload::AllEmpty},
      {"not installed", "A:Game\r\nL:auto\r\nF:game.exe:g\r\n", 0, L::Warning,
       "no line installs the payload file Uninstall.exe"},
      {"more not installed", "A:Game\r\nL:auto\r\n", 0, L::Warning,
       "no line installs 2 more payload file(s)", Payload::Many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SetupPack::ScriptCheckResult result = SetupPack::CheckScript(InputFor(c));
    bool found = false;
    for (const Finding& f : result.findings)
      found = found || (f.line == c.line && f.level == c.level && f.text == c.text);
    EXPECT_TRUE(found) << "expected on line " << c.line << ": " << c.text;
    if (c.line == 0) continue;
    // The case's line says nothing else.
    for (const Finding& f : result.findings)
      if (f.line == c.line) {
        EXPECT_EQ(f.text, c.text);
      }
  }
}

TEST(ScriptCheckRules, AGoodScriptHasNoFindingsAndIsPackedWithItsTotal) {
  const std::string script =
      kHead +
      "I:S:Studio\\Game\r\nQ:directx:no\r\nQ:displayicon:game.exe,0\r\nS:Play:game.exe\r\n"
      "Q:license:pictures\\A%L.bmp\r\nQ:language:ask\r\nQ:desktop:Ask\r\n"
      "U:D:Uninstall.exe:Game:Game\r\nU:N\r\nE:+|D|game.exe|Play\r\nP:Pictures\\a.bmp:1\r\n";
  Case c{"good", script, 0, Finding::Level::Error, ""};
  const SetupPack::ScriptCheckResult result = SetupPack::CheckScript(InputFor(c));
  for (const Finding& f : result.findings) ADD_FAILURE() << SetupPack::FindingLine(f);
  // The total replaces "auto", the gzip-stored folder's files keep their names.
  EXPECT_NE(result.packedScript.find("\r\nL:18\r\n"), std::string::npos);
  EXPECT_NE(result.packedScript.find("D:Data:Data\r\n"), std::string::npos);
}

TEST(ScriptCheckRules, AFileStoredGzippedIsPackedUnderItsGzName) {
  Case c{"gz",
         "A:Game\r\nL:auto\r\nF:game.exe:g\r\nF:Data\\a.bin:Data\\a.bin\r\nF:Uninstall.exe:u\r\n",
         0, Finding::Level::Error, ""};
  const SetupPack::ScriptCheckResult result = SetupPack::CheckScript(InputFor(c));
  EXPECT_FALSE(result.HasErrors());
  EXPECT_NE(result.packedScript.find("\r\nF:Data\\a.bin.gz:Data\\a.bin\r\n"), std::string::npos)
      << result.packedScript;
}

}  // namespace
