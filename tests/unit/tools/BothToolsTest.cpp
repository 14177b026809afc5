// The mistakes a publisher makes, each told alike by setup-check (a product
// folder with payload/) and by setup-pack build's check (the payload as
// build lists it): the same file, line, level and text, so that a product
// passes one tool exactly when it passes the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/setup-check/ProductCheck.h"
#include "Tools/setup-check/ScriptLint.h"
#include "Tools/setup-pack/ScriptCheck.h"
#include "support/TempDir.h"

namespace {

struct Said {
  std::string file;
  int line;
  bool error;
  std::string text;
};

// Installs every payload file: the uninstaller, the game, the readme below
// Docs and the Data folder.
const std::string kHead =
    "A:Tiny\r\nL:auto\r\nU:D:Uninstall.exe:Tiny:Tiny\r\nF:game.exe:game.exe\r\n"
    "F:Uninstall.exe:Uninstall.exe\r\nF:readme.txt:Docs\\readme.txt\r\nD:Data\\:Data\\\r\n";
const int kLine = 8;  // the case's own line
// An empty payload's script: nothing to install, comments up to kLine.
const std::string kEmptyHead = "A:Tiny\r\nL:auto\r\n;\r\n;\r\n;\r\n;\r\n;\r\n";

const std::vector<std::pair<std::string, std::string>> kPayload = {
    {"game.exe", "MZ game"},
    {"Uninstall.exe", "MZ uninstaller"},
    {"readme.txt", "Read me."},
    {"Data\\level.pak", "level"}};

std::vector<Said> ByBuild(const std::string& script, bool emptyPayload) {
  SetupPack::ScriptCheckInput input;
  input.script = script;
  if (!emptyPayload)
    for (const auto& file : kPayload)
      input.payload.push_back({file.first, file.second.size(), false});
  std::vector<Said> said;
  for (const SetupPack::Finding& f : SetupPack::CheckProduct(input).findings)
    said.push_back({f.file, f.line, f.level == SetupPack::Finding::Level::Error, f.text});
  return said;
}

std::vector<Said> BySetupCheck(const std::string& script, bool emptyPayload) {
  TempDir dir;
  dir.Write("setup.dat", script);
  if (emptyPayload)
    dir.Write("payload/.keep", "");  // a payload folder, and nothing the script names
  else
    for (const auto& file : kPayload) {
      std::string path = "payload/" + file.first;
      for (char& c : path)
        if (c == '\\') c = '/';
      dir.Write(path, file.second);
    }
  SetupCheck::CheckOptions options;
  options.directory = dir.Path();
  SetupCheck::ProductCheck check(options);
  if (check.Run() == SetupCheck::LoadOutcome::Unreadable) ADD_FAILURE() << check.Problem();
  std::vector<Said> said;
  for (const SetupCheck::LintWarning& w : SetupCheck::LintScript(check))
    said.push_back({w.file, w.line, w.level == SetupCheck::Level::Error, w.text});
  return said;
}

std::string Install(const char* what) {
  return std::string(what) +
         ", which no line installs: install it with an F, X or D line, or name a file that one "
         "installs";
}

struct Case {
  const char* mistake;
  std::string line;   // the script's line kLine
  std::string error;  // what both tools say there; "" for a line they accept
  bool emptyPayload = false;
  // setup-check's own words for the same error, where they differ.
  std::string checkError = "";
};

TEST(BothTools, EachMistakeIsTheSameErrorAtTheSameLine) {
  const std::vector<Case> cases = {
      {"shortcut to a misspelt file", "S:Play:gmae.exe",
       Install("the shortcut \"Play\" points to \"gmae.exe\"")},
      {"desktop shortcut into a folder no line fills", "SD:Play:Bin\\game.exe",
       Install("the desktop shortcut \"Play\" points to \"Bin\\game.exe\"")},
      {"launch of a misspelt program", "E:+|D|StarfallRaider.exe|Play now",
       Install("the finishing action \"Play now\" names \"StarfallRaider.exe\"")},
      {"readme whose fallback lies elsewhere", "O:+|D|readme%L.txt|Read me",
       Install("the finishing action \"Read me\" names \"readme%L.txt\" and falls back to "
               "\"readme.txt\"")},
      {"program run and waited for, not installed", "W:-|D|config.exe|Configure",
       Install("the finishing action \"Configure\" names \"config.exe\"")},
      {"file type opened by a program not installed", "Q:filetype:.tiny:TinyFile:editor.exe:0",
       Install("the file type \".tiny\" opens with \"editor.exe\"")},
      {"uninstall entry without its uninstaller", "U:D:Addon\\Remove.exe:Addon:Addon",
       "the uninstall entry \"Addon\" names the uninstaller \"Addon\\Remove.exe\", which no line "
       "installs: add F:Addon\\Remove.exe:Addon\\Remove.exe (setup-pack build --uninstaller puts "
       "the file into the payload; a line must still install it)"},
      {"missing source", "F:nothere.cfg:nothere.cfg",
       "the source nothere.cfg is in neither the payload nor the support folder"},
      {"missing source, empty payload", "X:nothere.cfg:nothere.cfg",
       "the source nothere.cfg is in neither the payload nor the support folder", true},
      {"missing folder, empty payload", "D:Levels\\:Levels\\",
       "the folder Levels\\ is in neither the payload nor the support folder", true,
       "the directory Levels\\ is neither beside the script nor in payload/: the line adds no "
       "files"},
      // What the installer does find: no finding on the line.
      {"shortcut to a file of a D line", "S:Level:DATA\\level.pak", ""},
      {"shortcut to an installed folder", "S:Docs:Docs", ""},
      {"shortcut to the destination itself", "S:Folder:", ""},
      {"readme whose fallback is installed", "O:+|D|Docs\\readme%L.txt|Read me", ""},
      {"file beside the package", "E:+|S|tool.exe|Tool", ""},
      {"file type of an installed program", "Q:filetype:.tiny:TinyFile:game.exe:0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mistake);
    const std::string script = (c.emptyPayload ? kEmptyHead : kHead) + c.line + "\r\n";
    const std::pair<const char*, std::vector<Said>> tools[] = {
        {"setup-pack build", ByBuild(script, c.emptyPayload)},
        {"setup-check", BySetupCheck(script, c.emptyPayload)}};
    for (const auto& tool : tools) {
      SCOPED_TRACE(tool.first);
      const std::string& error = tool.first == std::string("setup-check") && !c.checkError.empty()
                                     ? c.checkError
                                     : c.error;
      std::vector<std::string> atLine, errorsElsewhere;
      for (const Said& s : tool.second) {
        if (s.file == "setup.dat" && s.line == kLine)
          atLine.push_back(std::string(s.error ? "error: " : "warning: ") + s.text);
        else if (s.error)
          errorsElsewhere.push_back(s.file + ":" + std::to_string(s.line) + ": " + s.text);
      }
      if (error.empty())
        EXPECT_EQ(atLine, std::vector<std::string>{});
      else
        EXPECT_EQ(atLine, std::vector<std::string>{"error: " + error});
      EXPECT_EQ(errorsElsewhere, std::vector<std::string>{});
    }
  }
}

}  // namespace
