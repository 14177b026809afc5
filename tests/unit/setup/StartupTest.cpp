#include <gtest/gtest.h>

#include <filesystem>

#include "Os/FileOps.h"
#include "Setup/Language.h"
#include "Setup/SetupApp.h"
#include "support/setup/SetupFixture.h"

#ifndef _WIN32
#include <unistd.h>
#endif

TEST(Language, PrimaryLanguageChoosesNameAndSuffix) {
  const struct {
    uint16_t id;
    const char* name;
    const char* suffix;
  } cases[] = {
      {0x0405, "Czech", ".czech"},   {0x0407, "German", ".german"},
      {0x0807, "German", ".german"}, {0x0c0a, "Spanish", ".spanish"},
      {0x040c, "French", ".french"}, {0x0410, "Italian", ".italian"},
      {0x0415, "Polish", ".polish"}, {0x0419, "Russian", ".russian"},
      {0x0409, "English", ""},       {0x0411, "English", ""},
      {0x0000, "English", ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(LanguageFor(c.id).name, c.name) << std::hex << c.id;
    EXPECT_STREQ(LanguageFor(c.id).suffix, c.suffix) << std::hex << c.id;
  }
}

class StartupTest : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
  }
  void TearDown() override {
    std::filesystem::current_path(previousDir_);
    SetupFixture::TearDown();
  }

 private:
  std::filesystem::path previousDir_;
};

// The package's own table wins over a file beside it; a file is read only
// for an installer that carries none, from its folder, not from wherever it
// was started.
TEST_F(StartupTest, ThePackagesTableWinsOverOneBesideIt) {
  temp.Write("setup.csv", "LANGUAGE,English\n");
  fakes.system.currentDirectory = temp.Path();
  fakes.resources.Add("SETUP.CSV", "from resource");
  fakes.system.language = 0x0405;
  CSetupApp app(fakes.Services(), &ui);
  app.LoadLanguageAndStrings();
  EXPECT_EQ(app.setup.run.languageName, "Czech");
  ASSERT_EQ(texts.loadedTables.size(), 1u);
  EXPECT_EQ(texts.loadedContents[0], "from resource");
  EXPECT_EQ(fakes.messageBoxes.waitBegins, fakes.messageBoxes.waitEnds);
}

TEST_F(StartupTest, ATableBesideAnInstallerThatCarriesNoneIsRead) {
  temp.Write("setup.csv", "LANGUAGE,English\n");
  fakes.system.currentDirectory = temp.Path();
  CSetupApp app(fakes.Services(), &ui);
  app.LoadLanguageAndStrings();
  ASSERT_EQ(texts.loadedTables.size(), 1u);
  EXPECT_EQ(texts.loadedContents[0], "LANGUAGE,English\n");
}

// The package's table is read where it lies: no copy is written to the
// temporary folder, where another program could change it before it is read.
TEST_F(StartupTest, TheResourceTableIsReadWithoutACopy) {
  fakes.resources.Add("SETUP.CSV", "LANGUAGE,English\r\nKEY,text\r\n");
  CSetupApp app(fakes.Services(), &ui);
  app.LoadLanguageAndStrings();
  ASSERT_EQ(texts.loadedTables.size(), 1u);
  EXPECT_EQ(texts.loadedTables[0], "<package>");
  EXPECT_EQ(texts.loadedContents[0], "LANGUAGE,English\r\nKEY,text\r\n");
  std::vector<FileOps::DirEntry> entries;
  ASSERT_TRUE(FileOps::ListDirectory(temp.Path(), entries));
  for (const auto& entry : entries)
    EXPECT_EQ(entry.name.find("csv"), std::string::npos) << entry.name;
  // Nor does it need a temporary folder at all.
  fakes.system.hasTempPath = false;
  app.LoadLanguageAndStrings();
  EXPECT_EQ(texts.loadedTables.size(), 2u);
}

TEST_F(StartupTest, NoTableAnywhereLoadsNothing) {
  CSetupApp app(fakes.Services(), &ui);
  app.LoadLanguageAndStrings();
  EXPECT_TRUE(texts.loadedTables.empty());
}

TEST_F(StartupTest, OneArgumentNamesThePackageModule) {
  texts.texts["SETUP_STR_APP_NAME"] = "%0 Setup";
  {
    CSetupApp app(fakes.Services(), &ui);
    EXPECT_EQ(app.Run({"D:\\other\\package.exe"}), RESULT_INTERERR);
    EXPECT_EQ(app.setup.Package().commandLineModule, "D:\\other\\package.exe");
    EXPECT_EQ(app.appTitle, "%0 Setup");
    // The script is missing: the run went through step 100 to the end.
    EXPECT_EQ(app.setup.CurrentStep(), STEP_END);
    EXPECT_EQ(app.setup.result, RESULT_INTERERR);
    ASSERT_FALSE(fakes.resources.selectedModules.empty());
    EXPECT_EQ(fakes.resources.selectedModules[0], "D:\\other\\package.exe");
  }
  CSetupApp two(fakes.Services(), &ui);
  two.Run({"a", "b"});
  EXPECT_EQ(two.setup.Package().commandLineModule, "");
}

TEST_F(StartupTest, MessagesCarryTheApplicationTitle) {
  texts.texts["SETUP_STR_APP_NAME"] = "Installer";
  CSetupApp app(fakes.Services(), &ui);
  app.Run({});
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 2u);  // read error, then the result
  EXPECT_EQ(fakes.messageBoxes.shown[0].caption, "Installer");
  EXPECT_EQ(fakes.messageBoxes.shown[1].text, "interr");
  EXPECT_EQ(fakes.messageBoxes.shown[1].caption, "Installer");
}

// The temporary folders that killed runs of this product left go at the next
// start; what only looks like one (another name, a link, another owner's
// folder natively) stays, and a link is not followed.
TEST_F(StartupTest, TemporaryFoldersOfKilledRunsOfThisProductGo) {
  setup->run.appName = "Vantor";
  const std::string left = "Vantor - Installer.0123456789abcdef";
  temp.Write(left + "/setup.bmp", "a picture");
  temp.Write(left + "/DirectX/dsetup.dll", "a library");
  const std::vector<std::string> kept = {
      "Vantor - Installer.0123456789abcdeX/keep.txt",  // not a run token
      "Vantor - Installer.0123/keep.txt",              // too short
      "Other - Installer.0123456789abcdef/keep.txt",   // another product
      "Vantor - Installer.journal",                    // the journal, a file
      "outside/keep.txt",
  };
  for (const auto& name : kept) temp.Write(name, "kept");
  temp.Write("Vantor - Installer." + setup->Package().RunToken() + "/mine.txt", "this run's own");
#ifndef _WIN32
  const std::string linked = temp.File("Vantor - Installer.fedcba9876543210");
  ASSERT_EQ(symlink(temp.File("outside").c_str(), linked.c_str()), 0);
  const std::string foreign = "Vantor - Installer.00000000000000aa";
  temp.Write(foreign + "/keep.txt", "kept");
  if (geteuid() == 0) {
    ASSERT_EQ(chown(temp.File(foreign).c_str(), 65534, 65534), 0);
  }
#endif
  setup->Package().RemoveLeftTempDirs();
  EXPECT_FALSE(FileOps::PathExists(temp.File(left)));
  for (const auto& name : kept) EXPECT_EQ(temp.Read(name), "kept") << name;
  EXPECT_EQ(temp.Read("Vantor - Installer." + setup->Package().RunToken() + "/mine.txt"),
            "this run's own");
#ifndef _WIN32
  EXPECT_TRUE(FileOps::IsLink(linked));
  if (geteuid() == 0) {
    EXPECT_EQ(temp.Read(foreign + "/keep.txt"), "kept") << "another user's folder";
  }
#endif
}
