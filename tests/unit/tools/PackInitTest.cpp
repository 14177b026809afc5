// setup-pack init: the starter product's script and table, the build
// command it prints, and where it finds the programs that command names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tools/setup-pack/ScriptCheck.h"
#include "Tools/setup-pack/SetupPack.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A starter product in a folder of its own; what init printed.
class PackInit : public ::testing::Test {
 protected:
  std::string Init(SetupPack::InitOptions options = {}) {
    options.directory = temp.File("product");
    testing::internal::CaptureStdout();
    EXPECT_EQ(SetupPack::Init(options), 0);
    printed = testing::internal::GetCapturedStdout();
    return temp.Read("product/setup.dat");
  }
  TempDir temp;
  std::string printed;
};

TEST_F(PackInit, TheUninstallEntryIsNamedForTheProductAndThePublisherIsWritten) {
  SetupPack::InitOptions options;
  options.name = "Starfall Raiders";
  options.publisher = "Blue Kite";
  const std::string script = Init(options);
  // mode : uninstaller : title : display name (what the list of programs shows)
  EXPECT_NE(script.find("\r\nU:D:Uninstall.exe:Starfall Raiders:Starfall Raiders\r\n"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("\r\nQ:publisher:Blue Kite\r\n"), std::string::npos) << script;
  // The uninstall entry's uninstaller is installed: an entry that names a
  // file no line installs is refused by the tools.
  EXPECT_NE(script.find("\r\nF:Uninstall.exe:Uninstall.exe\r\n"), std::string::npos) << script;
  // Nothing points at a file the empty payload lacks: the shortcut and the
  // launch are offered as comments until the publisher's files are named.
  EXPECT_NE(script.find("\r\n;   S:$PRODUCT_PLAY:game.exe\r\n"), std::string::npos) << script;
  EXPECT_EQ(script.find("\r\nS:"), std::string::npos) << script;
  EXPECT_EQ(script.find("\r\nE:"), std::string::npos) << script;
}

// The starter as it is passes the product check as setup-check sees it
// (the uninstaller still to be placed: a warning) and as build sees it with
// --uninstaller; without it, build names the option.
TEST_F(PackInit, TheStarterPassesBothToolsOnceTheUninstallerIsPlaced) {
  SetupPack::ScriptCheckInput input;
  input.script = Init();
  struct Row {
    const char* tool;
    std::vector<SetupPack::PayloadName> payload;
    bool placedLater;
    bool errors;
  };
  const Row rows[] = {
      {"setup-check", {}, true, false},
      {"build --uninstaller", {{"Uninstall.exe", 100, false}}, false, false},
      {"build without --uninstaller", {}, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tool);
    input.payload = row.payload;
    input.uninstallersPlacedLater = row.placedLater;
    const SetupPack::ScriptCheckResult result = SetupPack::CheckProduct(input);
    EXPECT_EQ(result.HasErrors(), row.errors);
    bool named = false;
    for (const SetupPack::Finding& f : result.findings) {
      named = named || f.text.find("--uninstaller uninstall.exe") != std::string::npos;
      if (f.level == SetupPack::Finding::Level::Error && !row.errors)
        ADD_FAILURE() << SetupPack::FindingLine(f);
    }
    EXPECT_EQ(named, row.payload.empty());
  }
}

TEST_F(PackInit, ThePrintedCommandPlacesTheUninstaller) {
  Init();
  EXPECT_NE(printed.find("setup-pack build --stub "), std::string::npos) << printed;
  EXPECT_NE(printed.find(" --uninstaller "), std::string::npos) << printed;
}

TEST_F(PackInit, TheTableUsesOnePlaceholderStyle) {
  Init();
  const std::string table = temp.Read("product/setup.csv");
  EXPECT_EQ(table.find("%s"), std::string::npos) << table;
  EXPECT_NE(table.find("SETUP_STR_UNINSTALL_ASK,\"Remove %0 "), std::string::npos) << table;
}

TEST(PackInitPrograms, FindsTheProgramsBesideTheToolOrInABuildTree) {
  struct Case {
    const char* what;
    std::vector<const char*> files;  // relative to the temporary folder
    const char* tool;
    const char* expected;  // "" when none
  };
  const Case cases[] = {
      {"a folder of tools and programs",
       {"kit/setup.exe", "kit/uninstall.exe"},
       "kit/setup-pack",
       "kit"},
      {"a native build takes the shipping build's",
       {"build/win32/src/App/setup.exe", "build/win32/src/App/uninstall.exe",
        "build/win64/src/App/setup.exe", "build/win64/src/App/uninstall.exe"},
       "build/native/src/Tools/setup-pack/setup-pack",
       "build/win32/src/App"},
      {"else the 64-bit build's",
       {"build/win32/src/App/setup.exe", "build/win64/src/App/setup.exe",
        "build/win64/src/App/uninstall.exe"},
       "build/native/src/Tools/setup-pack/setup-pack",
       "build/win64/src/App"},
      {"a Windows build its own",
       {"build/win64/src/App/setup.exe", "build/win64/src/App/uninstall.exe"},
       "build/win64/src/Tools/setup-pack/setup-pack.exe",
       "build/win64/src/App"},
      {"only the installer", {"kit/setup.exe"}, "kit/setup-pack", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir temp;
    for (const char* file : c.files) temp.Write(file, "MZ");
    const std::string found = SetupPack::FindBuiltPrograms(temp.File(c.tool));
    if (*c.expected)
      EXPECT_EQ(fs::path(found), fs::path(temp.File(c.expected)).lexically_normal());
    else
      EXPECT_EQ(found, "");
  }
  EXPECT_EQ(SetupPack::FindBuiltPrograms(""), "");
}

}  // namespace
