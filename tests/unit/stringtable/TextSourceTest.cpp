/*
 * Tests that StringtableTextSource loads the global string table from memory or from a CSV file in
 * a chosen language column, then answers Find lookups from it. Each test starts and ends with no
 * tables loaded, and the language is reset afterwards, so no table leaks between tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Setup/StringtableTextSource.h"
#include "Stringtable/Stringtable.h"
#include "support/TempDir.h"

namespace {

class StringtableTextSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearStringtables(); }
  void TearDown() override {
    ClearStringtables();
    SetStringtableLanguage("");
  }
  CapturingAppFrame log;
};

TEST_F(StringtableTextSourceTest, TheTableInMemoryReadsAsTheSameFileWould) {
  static const char kTable[] =
      "LANGUAGE,English,German\nSETUP_STR_APP_NAME,%0 Setup,Installation von %0\n";
  StringtableTextSource source;
  EXPECT_TRUE(source.LoadGlobalTableFromMemory(reinterpret_cast<const unsigned char*>(kTable),
                                               sizeof kTable - 1, "German"));
  std::string text;
  EXPECT_TRUE(source.Find("SETUP_STR_APP_NAME", text));
  EXPECT_EQ("Installation von %0", text);
  EXPECT_FALSE(source.Find("MISSING", text));
}

TEST_F(StringtableTextSourceTest, InstallerTextSourceLoadsTheGlobalTableInItsLanguage) {
  TempDir dir;
  std::string path = dir.Write(
      "setup.csv", "LANGUAGE,English,Czech\nSETUP_STR_APP_NAME,%0 Setup,Instalace\nE,,\n");
  StringtableTextSource source;
  EXPECT_TRUE(source.LoadGlobalTable(path, "Czech"));
  std::string text;
  EXPECT_TRUE(source.Find("SETUP_STR_APP_NAME", text));
  EXPECT_EQ("Instalace", text);
  // A row whose cells are empty still counts as found, with an empty string rather than a miss.
  EXPECT_TRUE(source.Find("E", text));
  EXPECT_EQ("", text);
  EXPECT_FALSE(source.Find("MISSING", text));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(source.LoadGlobalTable(dir.File("missing.csv"), "Czech"));
  // The failed second load registers nothing, so only the earlier "global" table remains.
  ASSERT_EQ(1u, StringtableList().size());
  EXPECT_EQ("global", StringtableList()[0]->GetName().Str());
}

// The installer loads ".\\setup.csv" from the current directory; its
// includes resolve next to it.
TEST_F(StringtableTextSourceTest, LoadsTheTableBesideTheInstallerWithItsIncludes) {
  TempDir dir;
  dir.Write("setup.csv",
            "#include \"names.csv\"\nLANGUAGE,English\nSETUP_STR_APP_NAME,GAME Setup\n");
  dir.Write("names.csv", "#define GAME Racer\n");
  const std::string savedDirectory = FileOps::CurrentDirectory();
  ASSERT_TRUE(FileOps::ChangeDirectory(dir.Path()));
  StringtableTextSource source;
  const bool loaded = source.LoadGlobalTable(".\\setup.csv", "English");
  // The directory is restored before the checks, so later tests run from the original directory.
  FileOps::ChangeDirectory(savedDirectory);
  EXPECT_TRUE(loaded);
  std::string text;
  EXPECT_TRUE(source.Find("SETUP_STR_APP_NAME", text));
  // GAME is replaced by the #define from the included names.csv.
  EXPECT_EQ("Racer Setup", text);
}

}  // namespace
