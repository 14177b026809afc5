// Every rule of setup-check's line checks: a product folder whose script
// breaks it gives the rule's message on the line that breaks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/setup-check/ProductCheck.h"
#include "Tools/setup-check/ScriptLint.h"
#include "support/TempDir.h"

namespace {

using SetupCheck::Level;
using SetupCheck::LintWarning;

const char kTable[] =
    "LANGUAGE,English,German\r\n"
    "GOOD,\"Game\",\"Spiel\"\r\n"
    "GERMANONLY,\"\",\"Spiel\"\r\n";

// One rule's check: a script that breaks the rule, and where, how severely and with what exact
// words the rule must answer.
struct Case {
  const char* name;
  std::string script;
  // Line number in the script, counted from 1; 0 stands for a message about the script as a whole,
  // such as a missing L line or a missing table.
  int line;
  Level level;
  std::string text;
  // Whether Lint writes kTable beside the script as setup.csv; cases that use "$" keys need it, or
  // the "no table" warning joins them.
  bool table = false;
  // The error setup-pack build stops at on the same line, which setup-check
  // tells too where its own word is only a warning.
  std::string buildError = "";
};

// Builds a product folder in a temporary directory: the case's script as setup.dat, a two-byte
// game.exe so F lines naming it find a source, and the table if the case asks for one. It then
// runs ProductCheck over the folder and lints the result. An Unreadable load is recorded as a test
// failure with the check's problem, but the lint still runs so the case's own expectation is
// reported too.
std::vector<LintWarning> Lint(const Case& c) {
  TempDir dir;
  dir.Write("setup.dat", c.script);
  dir.Write("game.exe", "MZ");
  if (c.table) dir.Write("setup.csv", kTable);
  SetupCheck::CheckOptions options;
  options.directory = dir.Path();
  SetupCheck::ProductCheck check(options);
  if (check.Run() == SetupCheck::LoadOutcome::Unreadable) ADD_FAILURE() << check.Problem();
  return SetupCheck::LintScript(check);
}

const std::string kHead = "A:Game\r\nL:100\r\nF:game.exe:game.exe\r\n";
const int kNext = 4;

std::string Actions(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "E:+|D|game.exe|Play\r\n";
  return lines;
}

// For each case, the expected message must be among the warnings. On that line, every other
// warning must carry the same text, unless it is the case's buildError reported as an Error. That
// buildError must appear exactly when the case names one.
TEST(ScriptLintRules, EachRuleGivesItsMessageOnItsLine) {
  const std::vector<Case> cases = {
      {"long line", kHead + "A:" + std::string(997, 'x') + "\r\n", kNext, Level::Warning,
       "the line has 999 characters; the installer supports 998"},
      {"stray line feed", kHead + "A:x\ny\r\n", kNext, Level::Error,
       "a line feed without a carriage return before it does not end a line (lines end with CR "
       "LF): the text "
       "after it belongs to this line"},
      {"stray carriage return", kHead + "A:x\ry\r\n", kNext, Level::Error,
       "a carriage return without a line feed after it does not end a line"},
      {"dollar without key", kHead + "A:Game$:x\r\n", kNext, Level::Error,
       "a \"$\" without a key after it is replaced by nothing", true},
      {"missing key", kHead + "G:$NOPE\r\n", kNext, Level::Error,
       "the string table has no key NOPE: \"$NOPE\" expands to nothing", true},
      // Told at the table's line, for each language without a text.
      {"no text in the language", kHead + "G:$GERMANONLY\r\n", 3, Level::Warning,
       "the key GERMANONLY has no English text: English players see nothing for \"$GERMANONLY\"",
       true},
      {"no L line", "A:Game\r\nF:game.exe:game.exe\r\n", 0, Level::Error,
       "no L line: the total size stays 0, which makes the script invalid"},
      {"no table", kHead, 0, Level::Warning,
       "no string table (setup.csv) beside the script: every \"$\" reference expands to nothing"},
      {"one character", kHead + "A\r\n", kNext, Level::Warning,
       "a line of fewer than two characters is ignored", false,
       "the line code A must be followed by \":\""},
      {"blanks before code", kHead + " F:game.exe:x\r\n", kNext, Level::Error,
       "blanks before the line code: the installer takes the line for a comment"},
      {"unknown code", kHead + "Z:x\r\n", kNext, Level::Error,
       "unknown line code Z: the line is ignored"},
      {"C short", kHead + "C:DISC:id.txt\r\n", kNext, Level::Error,
       "a C line needs three fields (label:check file:package directory): the script is invalid "
       "and the lines "
       "after it are not run"},
      {"D short", kHead + "D:Data\r\n", kNext, Level::Error,
       "a D line without \":\" between source and destination is ignored"},
      {"D nowhere", kHead + "D:Nowhere:x\r\n", kNext, Level::Error,
       "the directory Nowhere is not beside the script and no file list was given: the line adds "
       "no files"},
      {"eleventh action", kHead + Actions(11), kNext + 10, Level::Error,
       "finishing action 11 is ignored: the installer keeps at most ten"},
      {"action without caption", kHead + "O:+|D|readme.txt\r\n", kNext, Level::Error,
       "a finishing action without \"|\" before a caption is never offered"},
      {"action out of form", kHead + "W:+-D|game.exe|Go\r\n", kNext, Level::Warning,
       "a finishing action is written as mark|base|file|caption after the colon", false,
       "a W line needs mark|base|file|caption"},
      {"F short", kHead + "F:game.exe\r\n", kNext, Level::Error,
       "an F line without \":\" between source and destination is ignored"},
      {"X empty destination", kHead + "X:game.exe:\r\n", kNext, Level::Error,
       "an X line with an empty destination fails when it is installed"},
      {"L not a number", "A:Game\r\nL:lots\r\n", 2, Level::Error,
       "an L line without a number makes the script invalid; the lines after it are not run"},
      {"L zero", "A:Game\r\nL:0\r\n", 2, Level::Error,
       "a total size of 0 makes the script invalid"},
      {"P short", kHead + "P:a.bmp\r\n", kNext, Level::Error,
       "a P line without \":\" between bitmap and weight is ignored"},
      {"P weight", kHead + "P:a.bmp:heavy\r\n", kNext, Level::Warning,
       "the picture weight heavy is not a number: it counts as 0"},
      {"Q short", kHead + "Q:directx\r\n", kNext, Level::Error,
       "a Q line without \":\" between option and value is ignored"},
      {"directx value", kHead + "Q:DirectX:maybe\r\n", kNext, Level::Error,
       "the value maybe of the option DirectX is not dialog, silent or no: the line is ignored"},
      {"volume label value", kHead + "Q:testVolumeLabel:1\r\n", kNext, Level::Error,
       "the value 1 of the option testVolumeLabel is not yes or no: the line is ignored"},
      {"openal value", kHead + "Q:openAL:dialog\r\n", kNext, Level::Error,
       "the value dialog of the option openAL is not silent or no: the line is ignored"},
      {"task short", kHead + "Q:geplaytask:Play\r\n", kNext, Level::Error,
       "a Game Explorer task without \":\" between name and path is skipped"},
      {"file type short", kHead + "Q:filetype:.sav:Save:game.exe\r\n", kNext, Level::Error,
       "a file type needs four fields (extension:class:program:icon)"},
      {"registry root", kHead + "Q:registry:Lang:string:hkcu:Software\\Game:en\r\n", kNext,
       Level::Error, "the registry value is not name:string:hklm:key:data: no entry is made"},
      {"display icon outside", kHead + "Q:displayicon:C:\\game.exe\r\n", kNext, Level::Error,
       "the display icon C:\\game.exe is a file of the installation folder, named relative to it"},
      {"licence without a file", kHead + "Q:license:\r\n", kNext, Level::Error,
       "the licence option names no file: the installer stops at its licence page"},
      {"licence outside the support files", kHead + "Q:license:..\\EULA.txt\r\n", kNext,
       Level::Error, "the licence file ..\\EULA.txt is not a support file of the package"},
      {"licence neither text nor RTF", kHead + "Q:license:EULA.pdf\r\n", kNext, Level::Warning,
       "the licence file EULA.pdf is neither .txt nor .rtf: it is shown as plain text", false,
       "the licence file EULA.pdf is not in the support folder"},
      {"language asked otherwise", kHead + "Q:language:always\r\n", kNext, Level::Error,
       "the value always of the option language is not ask: the line is ignored"},
      {"empty publisher", kHead + "Q:publisher:\r\n", kNext, Level::Warning,
       "the option publisher is empty: the list of installed programs shows nothing for it"},
      {"unknown option", kHead + "Q:colour:red\r\n", kNext, Level::Error,
       "unknown Q option colour: the line is ignored"},
      {"shortcut short", kHead + "SD:Play\r\n", kNext, Level::Error,
       "a shortcut line without \":\" between name and target is ignored"},
      {"close without log", kHead + "U:N\r\n", kNext, Level::Warning,
       "U:N closes no log: none is open"},
      {"lower-case close", kHead + "U:n\r\n", kNext, Level::Error,
       "only an upper-case U:N closes a log: the line is ignored"},
      {"U short", kHead + "U:D:un.exe:Title\r\n", kNext, Level::Error,
       "a U line needs mode:uninstaller:title:display name: the line is ignored"},
  };
  // Each case lints its own freshly written folder, so no case's files or table reach another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LintWarning> warnings = Lint(c);
    bool found = false;
    // A warning counts only if line, level and text all match; a right text at the wrong level or
    // line fails the case.
    for (const LintWarning& w : warnings)
      found = found || (w.line == c.line && w.level == c.level && w.text == c.text);
    EXPECT_TRUE(found) << "expected on line " << c.line << ": " << c.text;
    // Whole-script messages are checked only for being present; the one-message-per-line rule
    // below applies to script lines.
    if (c.line == 0) continue;
    bool buildErrorFound = false;
    // On the case's line, a second rule firing with other words fails EXPECT_EQ, so each broken
    // line is told by one rule plus at most the named build error.
    for (const LintWarning& w : warnings) {
      if (w.line != c.line) continue;
      if (!c.buildError.empty() && w.text == c.buildError && w.level == Level::Error)
        buildErrorFound = true;
      else
        EXPECT_EQ(w.text, c.text);
    }
    // With an empty buildError the flag can never be set, so this demands that a named build error
    // was found and passes trivially otherwise.
    EXPECT_EQ(buildErrorFound, !c.buildError.empty()) << c.buildError;
  }
}

TEST(ScriptLintRules, AnOpenedLogIsClosedWithoutAWord) {
  const Case c{"log", kHead + "U:D:un.exe:Game:Game\r\nU:N\r\n", 0, Level::Error, ""};
  for (const LintWarning& w : Lint(c)) EXPECT_NE(w.line, 5) << w.text;
}

}  // namespace
