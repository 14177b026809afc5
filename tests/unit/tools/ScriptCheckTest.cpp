// Every rule of setup-pack's script check: a small script that breaks it
// gives the rule's message on the line that breaks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Tools/setup-pack/ScriptCheck.h"

namespace {

using SetupPack::Finding;

// A string table of three keys: one with text, one without, one whose text
// would split the line.
bool FindText(const std::string& key, std::string& text) {
  // Only an unknown key returns false, which the check reports as a missing key. BLANK is found
  // but cleared, so empty text is told apart from absence. SPLIT's text holds ":" for the
  // splitting warning.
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

// The usual three-file payload, no payload, a single zero-byte file, or twelve one-byte files that
// none of the cases' lines install.
enum class Payload { GameAndData, Empty, AllEmpty, Many };

// A line of 0 stands for a finding tied to no line, such as one about the whole payload. The table
// flag says whether a string table exists, so that "$KEY" lookups go through FindText.
struct Case {
  const char* name;
  std::string script;
  int line;
  Finding::Level level;
  std::string text;
  Payload payload = Payload::GameAndData;
  bool table = false;
};

// Builds the check's input from a case. Only the payload, the table flag and the script vary; the
// support folder and the lookup are the same for every case.
SetupPack::ScriptCheckInput InputFor(const Case& c) {
  SetupPack::ScriptCheckInput input;
  input.script = c.script;
  switch (c.payload) {
    case Payload::GameAndData:
      // The sizes add up to 10 + 5 + 3 = 18, the total that the L-line messages and the packed
      // "L:18" expect. The true flag marks Data\a.bin as stored gzipped, which the .gz packing
      // test relies on.
      input.payload = {
          {"game.exe", 10, false}, {"Data\\a.bin", 5, true}, {"Uninstall.exe", 3, false}};
      break;
    case Payload::Empty:
      break;
    case Payload::AllEmpty:
      // A payload whose only file has zero bytes, so the L total would be 0 and the check uses 1.
      input.payload = {{"game.exe", 0, false}};
      break;
    case Payload::Many:
      // With twelve uninstalled files, the expected summary counts "2 more", so not all twelve are
      // named one by one.
      for (int i = 0; i < 12; ++i) input.payload.push_back({"f" + std::to_string(i), 1, false});
      break;
  }
  // The support folder holds one bitmap. As the two cases show, the licence name is looked up with
  // %L left out and its case ignored: pictures\A%L.bmp matches it, and Legal\EULA%L.txt is
  // reported as Legal\EULA.txt.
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
       "the uninstall entry \"Game\" names the uninstaller \"gone.exe\", which no line installs: "
       "add F:gone.exe:gone.exe (setup-pack build --uninstaller puts the file into the payload; a "
       "line must still install it)"},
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
  // A case passes only if one finding matches its line, level and text exactly.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SetupPack::ScriptCheckResult result = SetupPack::CheckScript(InputFor(c));
    bool found = false;
    for (const Finding& f : result.findings)
      found = found || (f.line == c.line && f.level == c.level && f.text == c.text);
    EXPECT_TRUE(found) << "expected on line " << c.line << ": " << c.text;
    // Line-0 findings are about the payload as a whole and may come with others, so only real
    // lines get the check below.
    if (c.line == 0) continue;
    // The case's line says nothing else.
    for (const Finding& f : result.findings)
      if (f.line == c.line) {
        // Every finding on the case's line must be the expected one. For example, a short F line
        // must not also raise an unknown-source error.
        EXPECT_EQ(f.text, c.text);
      }
  }
}

// The table's own mistakes and its keys, told at the line of the file that
// holds them, with the offending text quoted.
TEST(ScriptCheckRules, TableAndFieldMistakesPointAtTheirLine) {
  const std::string utf8 = "LANGUAGE,English,German\r\nGOOD,\"Game\",\"Spiel\"\r\n";
  struct TableCase {
    const char* name;
    std::string script;
    std::string table;
    std::string file;
    int line;
    Finding::Level level;
    std::string text;
  };
  const std::string head = "A:Game\r\nL:auto\r\nF:game.exe:g\r\n";
  const std::vector<TableCase> cases = {
      {"key in no language", head + "G:$NONE\r\n", utf8 + "NONE,\"\",\"\"\r\n", "setup.csv", 3,
       Finding::Level::Error,
       "the key NONE has no text in any language: \"$NONE\" would become nothing (write its "
       "texts)"},
      {"key missing", head + "G:$NOPE\r\n", utf8, "setup.dat", 4, Finding::Level::Error,
       "the string table has no key NOPE: \"$NOPE\" would become nothing (add a line for it to "
       "setup.csv)"},
      {"key without German", head + "G:$HALF\r\n", utf8 + "HALF,\"Half\"\r\n", "setup.csv", 3,
       Finding::Level::Warning,
       "the key HALF has no German text: German players see nothing for \"$HALF\""},
      {"text after a quote", head, utf8 + "BAD,\"Say \"hi\"\",\"x\"\r\n", "setup.csv", 3,
       Finding::Level::Error,
       "text after a closing quote is dropped: write a quote inside a text as \"\" (\"BAD,\"Say "
       "\"hi\"\",\"x\"\")"},
      {"quote never closed", head, utf8 + "OPEN,\"Half\r\n", "setup.csv", 3, Finding::Level::Error,
       "the quote opened here is never closed: the rest of the table becomes one text "
       "(\"OPEN,\"Half\")"},
      {"semicolons", head, "LANGUAGE;English\r\nGOOD;Game\r\n", "setup.csv", 1,
       Finding::Level::Error, "the table is separated by ';': use commas (\"LANGUAGE;English\")"},
      {"cp1252", head,
       utf8 + "MORE,\"Gr\xfc\xdf"
              "e\"\r\n",
       "setup.csv", 3, Finding::Level::Error,
       "the table is neither UTF-16 with a byte-order mark nor UTF-8: it looks like a Windows code "
       "page (cp1252 or similar); save it as UTF-8 or as UTF-16 with its byte-order mark "
       "(\"MORE,\"Gr\xc3\xbc\xc3\x9f"
       "e\"\")"},
      {"a picture", head, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "setup.csv", 0,
       Finding::Level::Error,
       "the table holds zero bytes, as a picture or a program does: give the string table, UTF-8 "
       "or UTF-16 with its byte-order mark"},
      {"trailing blank in a source", head + "F:game.exe :g2\r\n", utf8, "setup.dat", 4,
       Finding::Level::Error,
       "the source \"game.exe \" has blanks at its start or end, which the installer keeps: "
       "remove them"},
      {"leading blank in a target", head + "S:Play: g\\game.exe\r\n", utf8, "setup.dat", 4,
       Finding::Level::Error,
       "the target \" g\\game.exe\" has blanks at its start or end, which the installer keeps: "
       "remove them"},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The Case fields only feed InputFor. The table flag is set so that "$KEY" lookups are made.
    Case base{c.name, c.script, c.line, c.level, c.text};
    base.table = true;
    SetupPack::ScriptCheckInput input = InputFor(base);
    // The pointer refers to the case's own table string, which stays alive in the vector through
    // the call below.
    input.table = &c.table;
    // CheckProduct is used rather than CheckScript, because its findings include the string
    // table's and carry a file name.
    const SetupPack::ScriptCheckResult result = SetupPack::CheckProduct(input);
    bool found = false;
    for (const Finding& f : result.findings)
      found =
          found || (f.file == c.file && f.line == c.line && f.level == c.level && f.text == c.text);
    EXPECT_TRUE(found) << "expected in " << c.file << " line " << c.line << ": " << c.text;
    // Any other finding at the same file and line fails the case, as in the first test.
    for (const Finding& f : result.findings)
      if (f.file == c.file && f.line == c.line) {
        EXPECT_EQ(f.text, c.text);
      }
  }
}

// The script walks the accepted form of most rules. The U line names u.exe, which kHead installs
// from Uninstall.exe, so the uninstaller is found by its destination.
TEST(ScriptCheckRules, AGoodScriptHasNoFindingsAndIsPackedWithItsTotal) {
  const std::string script =
      kHead +
      "I:S:Studio\\Game\r\nQ:directx:no\r\nQ:displayicon:game.exe,0\r\nS:Play:game.exe\r\n"
      "Q:license:pictures\\A%L.bmp\r\nQ:language:ask\r\nQ:desktop:Ask\r\n"
      "U:D:u.exe:Game:Game\r\nU:N\r\nE:+|D|game.exe|Play\r\nP:Pictures\\a.bmp:1\r\n";
  // The line, level and text are unused here; the Case only builds the input.
  Case c{"good", script, 0, Finding::Level::Error, ""};
  const SetupPack::ScriptCheckResult result = SetupPack::CheckScript(InputFor(c));
  // Any finding at all fails, and it is printed as the check formats it.
  for (const Finding& f : result.findings) ADD_FAILURE() << SetupPack::FindingLine(f);
  // The total replaces "auto", the gzip-stored folder's files keep their names.
  EXPECT_NE(result.packedScript.find("\r\nL:18\r\n"), std::string::npos);
  // The D line is packed unchanged, even though its folder holds a gzip-stored file.
  EXPECT_NE(result.packedScript.find("D:Data:Data\r\n"), std::string::npos);
}

// A D line whose files are unknown (its folder is missing, or its source is
// known only on the player's machine) vouches for the targets below its
// destination: the folder's own error says it, once.
TEST(ScriptCheckRules, ATargetBelowAnUnknownFolderIsNotToldAgain) {
  for (const char* folder : {"D:Levels\\:Levels\\\r\n", "D:$WHERE:Levels\\\r\n"}) {
    SCOPED_TRACE(folder);
    Case c{"folder", kHead + folder + "S:Level:Levels\\one.pak\r\n", 0, Finding::Level::Error, ""};
    for (const Finding& f : SetupPack::CheckProduct(InputFor(c)).findings)
      EXPECT_NE(f.line, kNext + 1) << SetupPack::FindingLine(f);
  }
}

// Lines the installer reads otherwise than they look: the last line of
// each script is accepted.
TEST(ScriptCheckRules, ATargetIsWhereTheInstallerPutsTheFile) {
  // Ten E lines fill the installer's list, so the eleventh, which names gone.exe (absent from the
  // payload), is never offered and must not be told.
  std::string eleventh;
  for (int i = 0; i < 10; ++i) eleventh += "E:+|D|game.exe|Play\r\n";
  // With source Dat, Data\a.bin matches as the prefix and its rest, a\a.bin, is joined to Game as
  // text, giving Gamea\a.bin, the target the shortcut names.
  const std::pair<const char*, std::string> cases[] = {
      // A D source is a prefix, and the rest of the name is joined as text.
      {"D line joined as text", "D:Dat:Game\r\nS:Level:Gamea\\a.bin\r\n"},
      // The installer keeps ten action lines: an eleventh is never offered.
      {"eleventh action", eleventh + "E:+|D|gone.exe|Go\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const Case input{c.first, kHead + c.second, 0, Finding::Level::Error, ""};
    // The number of line feeds equals the last line's number, because every line ends with CR LF:
    // 5 + 2 = 7 for the D case.
    const int last = static_cast<int>(std::count(input.script.begin(), input.script.end(), '\n'));
    for (const Finding& f : SetupPack::CheckProduct(InputFor(input)).findings)
      EXPECT_NE(f.line, last) << SetupPack::FindingLine(f);
  }
}

// An F line whose source is the gzip-stored Data\a.bin gets the .gz name as its packed source,
// while its destination keeps the plain name.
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
