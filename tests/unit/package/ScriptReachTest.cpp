// What a script reaches beyond the product: registry values outside its own
// keys and links whose target lies outside the destination, as both package
// tools report them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Package/ScriptReach.h"

namespace {

// Numbers the lines from 1 and marks each as ended by CR LF, as ReadScriptLines reports a complete
// line.
std::vector<ScriptLine> Lines(const std::vector<std::string>& texts) {
  std::vector<ScriptLine> lines;
  for (const std::string& text : texts)
    lines.push_back({static_cast<int>(lines.size()) + 1, text, true});
  return lines;
}

// A product with its own key, uninstall entry and file type, and one more line.
std::vector<ScriptReach::Finding> CheckAfterProduct(const std::string& line) {
  // The line under test is always the fifth. It follows an R key Software\My Studio\My Game, an
  // uninstall entry titled My Game, and the type .mgs of class MyGameSave, which the cases are
  // judged against.
  return ScriptReach::Check(
      Lines({"R:Software\\My Studio\\My Game", "U:D:Uninstall.exe:My Game:Uninstall My Game",
             "A:My Game", "Q:filetype:.mgs:MyGameSave:mygame.exe:0", line}));
}

// Each case adds one line to the same product; the preamble alone yields no finding, so any
// finding comes from the added line.
TEST(ScriptReach, EachLineAgainstTheProductsOwnKeysAndTheDestination) {
  // nullptr: no finding; otherwise a part of the one finding's text.
  const struct {
    const char* line;
    const char* expected;
  } cases[] = {
      // The product's own keys, in any case and below.
      {"Q:registry:Language:string:hklm:Software\\My Studio\\My Game:en", nullptr},
      {"Q:registry:Exe:string:HKLM:software\\my studio\\my game\\Paths:%(INSTALL_PATH)", nullptr},
      {"Q:registry:Comments:string:hklm:"
       "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\My Game:x",
       nullptr},
      // The product's own type written as a machine value: recorded as a
      // machine key, which the uninstaller refuses.
      {"Q:registry:x:string:hklm:Software\\Classes\\MyGameSave\\shell\\edit:y",
       "and is the product's own file type, which the uninstaller removes only as the filetype "
       "option writes it"},
      {"Q:registry:x:string:hklm:Software\\Classes\\.mgs:MyGameSave",
       "the product's own file type"},
      // Values the installer does not write at all.
      {"Q:registry:Run:dword:hklm:Software\\Microsoft\\Windows\\CurrentVersion\\Run:1", nullptr},
      {"Q:registry:Run:string:hkcu:Software\\Microsoft\\Windows\\CurrentVersion\\Run:x", nullptr},
      {"Q:registry:Run:string:hklm", nullptr},
      // Autostart.
      {"Q:registry:Go:string:hklm:Software\\Microsoft\\Windows\\CurrentVersion\\Run:%(INSTALL_PATH)"
       "\\go.exe",
       "an autostart key"},
      {"Q:registry:Go:string:hklm:"
       "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\RunOnce:x",
       "an autostart key"},
      {"Q:registry:Go:string:hklm:SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx\\0001:x",
       "an autostart key"},
      {"Q:registry:Go:string:hklm:Software\\Microsoft\\Windows\\CurrentVersion\\RunServices:x",
       "an autostart key"},
      {"Q:registry:1:string:hklm:"
       "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run:x",
       "an autostart key"},
      {"Q:registry:Shell:string:hklm:Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon:x",
       "an autostart key"},
      {"Q:registry:Load:string:hklm:Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows:x",
       "an autostart key"},
      // The other system hooks.
      {"Q:registry:ImagePath:string:hklm:SYSTEM\\CurrentControlSet\\Services\\mygame:x",
       "a service key"},
      {"Q:registry:Start:string:hklm:System\\ControlSet001\\Services\\mygame:2", "a service key"},
      {"Q:registry:Debugger:string:hklm:Software\\Microsoft\\Windows NT\\CurrentVersion\\Image "
       "File "
       "Execution Options\\notepad.exe:x",
       "Image File Execution Options"},
      {"Q:registry:AppInit_DLLs:string:hklm:Software\\Microsoft\\Windows "
       "NT\\CurrentVersion\\Windows:x",
       "AppInit_DLLs"},
      {"Q:registry::string:hklm:Software\\Classes\\*\\shellex\\ContextMenuHandlers\\MyGame:{1}",
       "a shell extension or handler key"},
      {"Q:registry::string:hklm:Software\\Classes\\CLSID\\{1}\\InprocServer32:x",
       "a shell extension or handler key"},
      {"Q:registry::string:hklm:Software\\Classes\\Directory\\shell\\play\\command:x",
       "a shell extension or handler key"},
      {"Q:registry:MyGame:string:hklm:Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
       "ShellIconOverlayIdentifiers\\MyGame:x",
       "a shell extension or handler key"},
      {"Q:registry::string:hklm:Software\\Classes\\txtfile\\shell\\open\\command:x",
       "the Software\\Classes key of a type that is not the product's"},
      {"Q:registry:DisplayName:string:hklm:"
       "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other:x",
       "a key of the list of installed programs that is not the product's own entry"},
      {"Q:registry:x:string:hklm:Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\My "
       "Game\\Sub:x",
       "a key of the list of installed programs"},
      // Beside the product key under its maker's: the uninstaller removes it.
      {"Q:registry:x:string:hklm:Software\\My Studio\\My Game 2:y", nullptr},
      // Outside without a named danger: by components, not by characters.
      {"Q:registry:x:string:hklm:Software\\My Studio 2\\My Game:y",
       "the registry value \"x\" goes to \"HKLM\\Software\\My Studio 2\\My Game\", outside the "
       "product's own keys; the uninstaller"},
      {"Q:registry:x:string:hklm:Software\\My Game:y", "outside the product's own keys"},
      {"Q:registry:x:string:hklm:Software\\My Studio:y", "outside the product's own keys"},
      // The product key and the uninstall entry themselves.
      {"R:Software\\Microsoft\\Windows\\CurrentVersion\\Run",
       "the product key \"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\" is an "
       "autostart key"},
      {"R:Software\\Other Studio\\Other", nullptr},
      {"R:Software\\Other", nullptr},
      {"R:Software", "the product key \"HKLM\\Software\" is not the product's own"},
      {"R:Software\\Policies\\MyGame", "(Software\\Policies is the system's)"},
      {"R:SYSTEM\\MyGame", "is not the product's own"},
      {"U:D:Uninstall.exe:My\\Game:Uninstall",
       "the uninstall entry's title \"My\\Game\" holds a backslash"},
      {"U:N", nullptr},
      // File types.
      {"Q:filetype:.mgt:MyGameTrack:Bin\\mygame.exe:1", nullptr},
      {"Q:filetype:.exe:MyGameExe:mygame.exe:0",
       "the file type \".exe\" is a type of the system's programs"},
      {"Q:filetype:exefile:MyGameExe:mygame.exe:0",
       "the file type's key \"exefile\" is no extension"},
      {"Q:filetype:.mgx:Directory:mygame.exe:0",
       "the file type's class \"Directory\" is the system's"},
      {"Q:filetype:.mgy:MyGameY:..\\..\\Windows\\notepad.exe:0",
       "the file type \".mgy\" opens with \"..\\..\\Windows\\notepad.exe\", which is not below the "
       "destination"},
      {"Q:filetype:.mgy:MyGameY:\\Windows\\notepad.exe:0",
       "not below the destination (the name is absolute)"},
      // The fourth field is the icon: a drive's colon ends the program at "C".
      {"Q:filetype:.mgy:MyGameY:C:\\Windows\\notepad.exe,0", nullptr},
      // Links.
      {"S:Play:mygame.exe", nullptr},
      {"SD:Play:Bin\\mygame.exe", nullptr},
      {"S:The folder:", nullptr},
      {"S:Console:..\\..\\Windows\\System32\\cmd.exe",
       "the shortcut \"Console\" points to \"..\\..\\Windows\\System32\\cmd.exe\", which is not "
       "below the destination"},
      {"SD:Console:C:\\Windows\\System32\\cmd.exe", "the desktop shortcut \"Console\" points to"},
      {"S:Console:\\Windows\\System32\\cmd.exe",
       "not below the destination (the name is absolute)"},
      // Finishing actions: D below the destination, S the package's own folder.
      {"E:+|D|mygame.exe|Play", nullptr},
      {"O:+|S|readme.txt|Read me", nullptr},
      {"E:+|d|Bin\\..\\..\\tool.exe|Run", "the finishing action names \"Bin\\..\\..\\tool.exe\""},
      {"W:-|-|C:\\Windows\\regedit.exe|Edit",
       "with the base \"-\" (neither D, the destination, nor S)"},
      {"E:+|-|C:\\Windows\\regedit.exe", nullptr},  // no caption: never offered
  };
  // A null expectation means the line must add no finding; otherwise it adds exactly one, whose
  // text must contain the expected part.
  for (const auto& c : cases) {
    // Each case runs a fresh check, so findings do not carry over between cases.
    const auto findings = CheckAfterProduct(c.line);
    // Cases such as "Q:registry:Run:string:hklm", which lacks its key and value, and "U:N" must
    // pass without any finding.
    if (!c.expected) {
      // The message after EXPECT_TRUE is built only when the check fails, so front() is called
      // only on a list that is not empty.
      EXPECT_TRUE(findings.empty()) << c.line << ": " << findings.front().text;
      continue;
    }
    ASSERT_EQ(findings.size(), 1u) << c.line;
    EXPECT_EQ(findings[0].line, 5) << c.line;
    // Matching by substring keeps each case to the part that names the reason, e.g. "an autostart
    // key" for both Run and RunOnce under Wow6432Node.
    EXPECT_NE(findings[0].text.find(c.expected), std::string::npos)
        << c.line << "\n  finding: " << findings[0].text;
  }
}

TEST(ScriptReach, AWarningSaysWhatHappensAndWhatToDo) {
  // A Run value under the lowercase hive name hklm is reported with the hive written as HKLM.
  const auto findings = CheckAfterProduct(
      "Q:registry:Go:string:hklm:Software\\Microsoft\\Windows\\CurrentVersion\\Run:x");
  ASSERT_EQ(findings.size(), 1u);
  // The whole text runs in order: the value and the key with its hive, why the key lies outside
  // and what it does, what the uninstaller then does, and the R key to keep values below.
  EXPECT_EQ(findings[0].text,
            "the registry value \"Go\" goes to "
            "\"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\", outside the product's "
            "own keys, and is an autostart key: Windows starts what it names whenever a user logs "
            "on; the uninstaller will not remove it (it refuses such a key and ends with status "
            "3): keep the product's values below the R key Software\\My Studio\\My Game");
}

TEST(ScriptReach, TheProductsKeysCountFromEveryLineAndTheLastRLine) {
  // The installer writes the registry after reading the whole script.
  const auto before = ScriptReach::Check(Lines({"Q:registry:a:string:hklm:Software\\S\\G:1",
                                                "Q:registry:b:string:hklm:Software\\T\\Old:1",
                                                "R:Software\\T\\Old", "R:Software\\S\\G"}));
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].line, 2);
  // The advice names the product key taken from the last R line.
  EXPECT_NE(before[0].text.find("below the R key Software\\S\\G"), std::string::npos);

  // Without an R line there is no product key, so every registry value lies outside, and the
  // advice asks for an R line instead of naming a key.
  const auto noR = ScriptReach::Check(Lines({"A:x", "Q:registry:a:string:hklm:Software\\S\\G:1"}));
  ASSERT_EQ(noR.size(), 1u);
  EXPECT_EQ(noR[0].line, 2);
  EXPECT_NE(noR[0].text.find("write an R line and keep the product's values below its key"),
            std::string::npos);
}

TEST(ScriptReach, OnlyTheFirstTenFinishingActionsAreOffered) {
  // Ten valid actions fill the offered ones; the eleventh, with base "-" and a caption, is never
  // offered and adds no finding.
  std::vector<std::string> lines(10, "E:+|D|mygame.exe|Play");
  lines.push_back("E:+|-|C:\\Windows\\regedit.exe|Edit");
  EXPECT_TRUE(ScriptReach::Check(Lines(lines)).empty());
  lines.erase(lines.begin());
  const auto findings = ScriptReach::Check(Lines(lines));
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].line, 10);
}

}  // namespace
