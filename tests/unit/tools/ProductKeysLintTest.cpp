// setup-check tells, at its line, what of a script the product's uninstaller
// would refuse: a product key of the system's, a key for a value outside the
// product's; the keys it removes pass without a word.
#include <gtest/gtest.h>

#include "Tools/setup-check/ProductCheck.h"
#include "Tools/setup-check/ScriptLint.h"
#include "support/TempDir.h"

namespace {

// The warnings setup-check gives on line 4 of a script with product key R.
std::vector<std::string> WarningsOnLine4(const std::string& productKey, const std::string& line) {
  TempDir dir;
  dir.Write("setup.dat", "A:Game\r\nL:100\r\nR:" + productKey + "\r\n" + line + "\r\n");
  SetupCheck::CheckOptions options;
  options.directory = dir.Path();
  SetupCheck::ProductCheck check(options);
  // An unreadable script is recorded as a failure, but the lint still runs on the check.
  if (check.Run() == SetupCheck::LoadOutcome::Unreadable) ADD_FAILURE() << check.Problem();
  std::vector<std::string> texts;
  for (const SetupCheck::LintWarning& w : SetupCheck::LintScript(check))
    if (w.line == 4 || (w.line == 3 && line.empty())) texts.push_back(w.text);
  return texts;
}

// A product key two levels below Software passes. Keys under Software\Microsoft, Software itself,
// and keys outside Software are told as the system's.
TEST(ProductKeysLint, WhatTheUninstallerWouldLeaveIsToldAtItsLine) {
  struct Case {
    const char* name;
    std::string productKey;
    std::string line;
    const char* told;  // nullptr: nothing
  };
  // Values in, below or beside the product key pass, because beside means under the same vendor. A
  // value under another vendor, or in an autostart key, is told with the path it goes to.
  const Case cases[] = {
      {"product key of two levels", "Software\\MyGame", "", nullptr},
      {"product key of the system", "Software\\Microsoft\\MyGame", "",
       "Software\\Microsoft is the system's"},
      {"Software itself", "Software", "", "the Software key itself is the system's"},
      {"outside Software", "SYSTEM\\Game", "", "HKEY_LOCAL_MACHINE\\SYSTEM is the system's"},
      {"value in the product key", "Software\\Studio\\Game",
       "Q:registry:Path:string:hklm:Software\\Studio\\Game:%(INSTALL_PATH)", nullptr},
      {"value below it", "Software\\Studio\\Game",
       "Q:registry:Exe:string:hklm:Software\\Studio\\Game\\Paths:x", nullptr},
      {"value beside it", "Software\\Studio\\Game",
       "Q:registry:Lang:string:hklm:Software\\Studio\\Shared:de", nullptr},
      {"value under another vendor", "Software\\Studio\\Game",
       "Q:registry:Lang:string:hklm:Software\\Other\\Game:de",
       "goes to \"HKLM\\Software\\Other\\Game\", outside the product's own keys"},
      {"value in the system's key", "Software\\Studio\\Game",
       "Q:registry:Run:string:hklm:Software\\Microsoft\\Windows\\CurrentVersion\\Run:x",
       "outside the product's own keys, and is an autostart key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string all;
    bool found = false;
    for (const std::string& text : WarningsOnLine4(c.productKey, c.line)) {
      all += text + "\n";
      found = found || (c.told && text.find(c.told) != std::string::npos);
      // Where nothing is expected, other warnings may appear, but none may mention the
      // uninstaller.
      if (!c.told) {
        EXPECT_EQ(text.find("uninstaller"), std::string::npos) << text;
      }
    }
    if (c.told) {
      EXPECT_TRUE(found) << "told:\n" << all;
    }
  }
}

}  // namespace
