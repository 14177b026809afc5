/*
 * Checks how the setup script interpreter fills a setup object, and checks the small text helpers
 * it uses. Fixture tests hand already-split lines to Run, which points the package source at a
 * temporary folder and calls InterpretScript. The returned bool tells whether the whole script was
 * accepted, and the test then reads the fields the lines set. Run is often called several times on
 * the same object, so fields from an earlier call stay unless a test resets them first. The
 * fixture's fakes stand in for the registry, the environment, bitmaps and the text table.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Common/AppFrame.h"
#include "Setup/SetupApp.h"
#include "Setup/TextHelpers.h"
#include "support/setup/SetupFixture.h"

// Run sets sourceDir, ending in the separator, before interpreting. P lines and the setup.crc list
// look for files beside the installer, here the temporary folder, and the picture test expects
// names joined directly, as temp.Path() + kSep + "b.bmp".
class ScriptTest : public SetupFixture {
 protected:
  // Interprets the given lines (already split) as step 0 would.
  bool Run(const StringList& lines) {
    setup->Package().sourceDir = temp.Path() + kSep;
    setup->scriptLines = lines;
    return setup->InterpretScript();
  }
};

TEST(TextHelpers, SplitPairAndSlashes) {
  std::string l = "x", r = "y";
  EXPECT_FALSE(SplitPair("no colon", l, r));
  EXPECT_EQ(l + r, "xy");
  EXPECT_TRUE(SplitPair(":right", l, r));
  EXPECT_EQ(l, "");
  EXPECT_EQ(r, "right");
  EXPECT_TRUE(SplitPair("a:b:c", l, r));
  EXPECT_EQ(l, "a");
  EXPECT_EQ(r, "b:c");
  EXPECT_EQ(SetWithTrailingSlash("C:\\Games"), "C:\\Games\\");
  EXPECT_EQ(SetWithTrailingSlash("C:/Games/"), "C:/Games/");
  EXPECT_EQ(SetWithoutTrailingSlash("C:\\Games\\"), "C:\\Games");
  EXPECT_EQ(SetWithoutTrailingSlash("C:\\"), "C:\\");
  EXPECT_EQ(SetWithoutTrailingSlash("ab/"), "ab/");
}

// Only a final .gz on the file name is stripped, in any case, so "A.GZ" becomes "A". A .gz inside
// the name ("data.gz.bak") or on a folder ("dir.gz\file") stays, and a name that is only ".gz"
// becomes empty.
TEST(TextHelpers, StripGzExtensionLooksAtTheLastExtensionOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"Levels\\a.pak.gz", "Levels\\a.pak"}, {"A.GZ", "A"},      {"data.gz.bak", "data.gz.bak"},
      {"dir.gz\\file", "dir.gz\\file"},      {"plain", "plain"}, {".gz", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(StripGzExtension(in), out) << in;
}

// The first expectations are the fixture's defaults before any line runs. Lines starting with ';'
// or '/' are comments. An unknown code (Z) or a bare "A" with no colon is passed over without
// failing the run. The lowercase g sets groupName, and J sets productFolder.
TEST_F(ScriptTest, SimpleValueLinesAndDefaults) {
  EXPECT_EQ(setup->installDir, "C:\\Program Files\\Larkspire");
  EXPECT_EQ(setup->registryKey, "Software\\Larkspire");
  EXPECT_EQ(setup->productFolder, "Larkspire");
  EXPECT_EQ(setup->groupName, "Larkspire");
  EXPECT_TRUE(setup->installOpenAL);
  ASSERT_TRUE(Run({"A:Vantor", "g:Vantor Games", "J:Vantor", "R:Software\\Vantor", "L:1000",
                   ";comment", "/also a comment", "Z:unknown code", "A"}));
  EXPECT_EQ(setup->run.appName, "Vantor");
  EXPECT_EQ(setup->groupName, "Vantor Games");
  EXPECT_EQ(setup->productFolder, "Vantor");
  EXPECT_EQ(setup->registryKey, "Software\\Vantor");
  EXPECT_EQ(setup->totalSize, 1000);
}

// Uses a real CSetupApp so the A line can fill the title. The first A line turns "%0 Setup" into
// "Vantor Setup". The later "A::" takes everything after the first colon, so appName becomes ":",
// but the title keeps the first substitution.
TEST_F(ScriptTest, ApplicationLineUpdatesTitleAndIntegrationLogs) {
  CSetupApp app(fakes.Services(), &ui);
  app.appTitle = "%0 Setup";
  app.setup.Package().sourceDir = temp.Path() + kSep;
  app.setup.scriptLines = {"U:D:UnInstall.exe:Vantor:Vantor Game", "A:Vantor", "A::", "L:1"};
  ASSERT_TRUE(app.setup.InterpretScript());
  EXPECT_EQ(app.appTitle, "Vantor Setup");
  EXPECT_EQ(app.setup.run.appName, ":");
  EXPECT_EQ(app.setup.integrationLogs, StringList({"UnInstall.log", "UnInstall.log"}));
}

// The L value is read in any base, with leading blanks, a sign and trailing text allowed: 0x10 is
// 16, 010 is octal 8, " +42abc" is 42, and -5 stays negative. No digits, or a value of 0, fails
// the run. 8589934592 (2^33) shows the size is not cut to 32 bits, and a script with no L line
// fails.
TEST_F(ScriptTest, TotalSizeReadsAnyBase) {
  const struct {
    const char* line;
    bool valid;
    int64_t size;
  } cases[] = {
      {"L:0x10", true, 16},    {"L:010", true, 8},
      {"L: +42abc", true, 42}, {"L:-5", true, -5},
      {"L:abc", false, 0},     {"L:0", false, 0},
      {"L:", false, 0},        {"L:8589934592", true, 8589934592},
  };
  for (const auto& c : cases) {
    // Set to a value no case expects, so a valid case cannot pass on a leftover from the previous
    // one.
    setup->totalSize = 123;
    EXPECT_EQ(Run({c.line}), c.valid) << c.line;
    if (c.valid) {
      EXPECT_EQ(setup->totalSize, c.size) << c.line;
    }
  }
  // No L line at all.
  EXPECT_FALSE(Run({"A:Vantor"}));
}

// The C line with only two fields fails the run at once, so the R line after it never applies and
// registryKey keeps its default. A bad L line likewise keeps the later G line from setting
// groupName.
TEST_F(ScriptTest, InvalidLineStopsAtOnce) {
  EXPECT_FALSE(Run({"L:100", "C:LABEL:only-two", "R:Software\\After"}));
  EXPECT_EQ(setup->registryKey, "Software\\Larkspire");
  EXPECT_FALSE(Run({"L:abc", "G:After"}));
  EXPECT_EQ(setup->groupName, "Larkspire");
}

// The file list gives the queued file its volume, 2 here, while the X line, which has no entry,
// gets Volume::Loose(). F lines carry the name of every log open at that point, both U:D logs
// here, with the .exe name turned into a .log name; X lines carry none. "F:no colon" is skipped,
// leaving three items. The C line makes its disc current for the F line after it, and the disc is
// cleared once the last line is read.
TEST_F(ScriptTest, FileLinesCarryOpenLogsDiscAndVolume) {
  setup->UseFileList({{"Data\\core.pak", 100, Volume(2)}});
  ASSERT_TRUE(Run({"U:D:UnInstall.exe:Vantor:Vantor", "U:D:Addon.exe:Addon:Addon",
                   "F:data\\CORE.pak:Data\\core.pak", "X:readme.txt:readme.txt", "F:no colon",
                   "C:VANTOR_2:disc2.id:game\\", "F:b.pak:b.pak", "L:5"}));
  ASSERT_EQ(setup->fileQueue.size(), 3u);
  // The value returned by At is kept in a named local so the reference f stays valid while it is
  // checked.
  const auto fItem = setup->fileQueue.At(0);
  const auto& f = *fItem;
  EXPECT_EQ(f.source, "data\\CORE.pak");
  EXPECT_EQ(f.destination, "Data\\core.pak");
  EXPECT_EQ(f.logNames, StringList({"UnInstall.log", "Addon.log"}));
  EXPECT_EQ(f.volume, Volume(2));
  EXPECT_EQ(f.cd, nullptr);
  const auto xItem = setup->fileQueue.At(1);
  const auto& x = *xItem;
  EXPECT_TRUE(x.logNames.empty());
  EXPECT_EQ(x.volume, Volume::Loose());
  const auto onDiscItem = setup->fileQueue.At(2);
  const auto& onDisc = *onDiscItem;
  ASSERT_EQ(setup->cdList.size(), 1u);
  EXPECT_EQ(onDisc.cd, setup->cdList[0].get());
  EXPECT_EQ(setup->cdList[0]->label, "VANTOR_2");
  EXPECT_EQ(setup->cdList[0]->checkFile, "disc2.id");
  EXPECT_EQ(setup->cdList[0]->packageDir, "game\\");
  EXPECT_EQ(setup->currentCd, nullptr) << "cleared after the last line";
}

// U:D and U:X open a log, and U:N closes the innermost one. D marks the uninstaller as lying in
// the destination; X does not. Extra U:N and U:n lines on an empty stack are harmless, and
// "U:D:NoFields" without its fields adds nothing, so three logs remain. Each parentLogs lists the
// open logs from the outermost down to the log itself. setup.log, opened inside UnInstall.log,
// gets both; .hidden.log, opened after setup.log closed, gets UnInstall.log and itself. A name
// without an extension gets .log appended.
TEST_F(ScriptTest, LogLinesNestCloseAndNameTheirLogs) {
  ASSERT_TRUE(
      Run({"U:D:UnInstall.exe:Vantor:Vantor Game", "U:X:setup:Tools:Vantor Tools", "U:N",
           "U:D:.hidden:Hidden:Hidden", "U:N", "U:N", "U:N", "U:n", "U:D:NoFields", "L:1"}));
  ASSERT_EQ(setup->logItems.size(), 3u);
  const auto& first = *setup->logItems[0];
  EXPECT_EQ(first.fileName, "UnInstall.log");
  EXPECT_EQ(first.uninstaller, "UnInstall.exe");
  EXPECT_EQ(first.title, "Vantor");
  EXPECT_EQ(first.displayName, "Vantor Game");
  EXPECT_TRUE(first.uninstallerInDestination);
  EXPECT_EQ(first.parentLogs, StringList({"UnInstall.log"}));
  const auto& second = *setup->logItems[1];
  EXPECT_EQ(second.fileName, "setup.log");
  EXPECT_FALSE(second.uninstallerInDestination);
  EXPECT_EQ(second.parentLogs, StringList({"UnInstall.log", "setup.log"}));
  EXPECT_EQ(setup->logItems[2]->fileName, ".hidden.log");
  EXPECT_EQ(setup->logItems[2]->parentLogs, StringList({"UnInstall.log", ".hidden.log"}));
  EXPECT_TRUE(setup->Record().logStack.empty());
}

// S adds a menu shortcut, and Sd or SD adds a desktop one. The two fields after the code give
// source and destination, and each shortcut records the logs open at that point. "S:broken" has
// one field and is dropped without failing the run.
TEST_F(ScriptTest, ShortcutLines) {
  ASSERT_TRUE(Run({"U:D:UnInstall.exe:Vantor:Vantor", "S:Vantor:vantor.exe", "Sd:Vantor:vantor.exe",
                   "SD:Readme:docs\\readme.txt", "S:broken", "L:1"}));
  ASSERT_EQ(setup->menuShortcuts.size(), 1u);
  ASSERT_EQ(setup->desktopShortcuts.size(), 2u);
  EXPECT_EQ(setup->menuShortcuts[0]->source, "Vantor");
  EXPECT_EQ(setup->menuShortcuts[0]->destination, "vantor.exe");
  EXPECT_EQ(setup->menuShortcuts[0]->logNames, StringList({"UnInstall.log"}));
  EXPECT_EQ(setup->desktopShortcuts[1]->destination, "docs\\readme.txt");
}

// Option names and values are compared ignoring case. Within one run a later line overrides an
// earlier one, but an unknown value ("sometimes") leaves the DirectX mode set by the line before
// it. Game Explorer tasks and file types keep everything after the option name as one string. Of
// the three registry lines only the string value under hklm is kept, with type 1. The dword line,
// the hkcu line, the unknown option and "Q:nocolon" are dropped without failing the run.
TEST_F(ScriptTest, OptionsCompareWithoutCase) {
  ASSERT_TRUE(Run({"Q:DirectX:Silent", "L:1"}));
  EXPECT_EQ(setup->directxMode, DirectXMode::Silent);
  ASSERT_TRUE(Run({"Q:directx:no", "Q:directx:sometimes", "Q:openAL:NO", "Q:testVolumeLabel:No",
                   "Q:gameexplorer:Vantor.gdf", "Q:geplaytask:Play:vantor.exe:-fullscreen",
                   "Q:gesupporttask:Site:http://example.invalid/",
                   "Q:filetype:.vsg:Vantor.Save:vantor.exe:1",
                   "Q:registry:Path:string:hklm:Software\\Vantor:C:\\Games\\Vantor",
                   "Q:registry:Bad:dword:hklm:Software\\Vantor:1", "Q:registry:Bad:string:hkcu:K:v",
                   "Q:unknown:value", "Q:nocolon", "L:1"}));
  EXPECT_EQ(setup->directxMode, DirectXMode::No);
  EXPECT_FALSE(setup->installOpenAL);
  EXPECT_FALSE(setup->run.testVolumeLabel);
  EXPECT_EQ(setup->gameExplorerGdf, "Vantor.gdf");
  EXPECT_EQ(setup->gePlayTasks, StringList({"Play:vantor.exe:-fullscreen"}));
  EXPECT_EQ(setup->geSupportTasks, StringList({"Site:http://example.invalid/"}));
  EXPECT_EQ(setup->fileTypes, StringList({".vsg:Vantor.Save:vantor.exe:1"}));
  ASSERT_EQ(setup->registryEntries.size(), 1u);
  EXPECT_EQ(setup->registryEntries[0].valueName, "Path");
  EXPECT_EQ(setup->registryEntries[0].key, "Software\\Vantor");
  EXPECT_EQ(setup->registryEntries[0].data, "C:\\Games\\Vantor");
  EXPECT_EQ(setup->registryEntries[0].type, 1u);
}

// With no Q lines there is no licence file and neither question is asked. The value "ask", in any
// case, turns each question on. The third run shows that any other value turns it off again rather
// than keeping the earlier true.
TEST_F(ScriptTest, OptInWizardPartsOnlyWhenTheScriptAsks) {
  ASSERT_TRUE(Run({"L:1"}));
  EXPECT_EQ(setup->licenseFile, "");
  EXPECT_FALSE(setup->askLanguage);
  EXPECT_FALSE(setup->askDesktop);
  ASSERT_TRUE(Run({"Q:License:Docs\\EULA%L.txt", "Q:language:ASK", "Q:desktop:ask", "L:1"}));
  EXPECT_EQ(setup->licenseFile, "Docs\\EULA%L.txt");
  EXPECT_TRUE(setup->askLanguage);
  EXPECT_TRUE(setup->askDesktop);
  // A value the option does not know asks nothing.
  ASSERT_TRUE(Run({"Q:language:never", "Q:desktop:yes", "L:1"}));
  EXPECT_FALSE(setup->askLanguage);
  EXPECT_FALSE(setup->askDesktop);
}

// N and X take the path as written, S joins it to the ProgramFiles environment value in either
// letter case, and a trailing backslash is removed. Two more fields name a key and a value under
// LocalMachine. When that value exists, its path replaces the default, minus its trailing
// backslash, and a fourth field is appended as a subfolder ("Addon\" gives D:\Old\Vantor\Addon). A
// missing key or value falls back to the mode's path. "I:N" with no path gives an empty directory.
TEST_F(ScriptTest, InstallDirectoryModesAndRegistryOverride) {
  fakes.system.environment["ProgramFiles"] = "C:\\Program Files";
  fakes.registry.SetValue(RegistryRoot::LocalMachine, "Software\\Vantor", "Path",
                          "D:\\Old\\Vantor\\");
  const std::pair<const char*, const char*> cases[] = {
      {"I:N:C:\\Games\\Vantor", "C:\\Games\\Vantor"},
      {"I:S:Larkspire\\Vantor", "C:\\Program Files\\Larkspire\\Vantor"},
      {"I:s:Larkspire\\Vantor\\", "C:\\Program Files\\Larkspire\\Vantor"},
      {"I:X:relative\\dir", "relative\\dir"},
      {"I:N:C:\\Games\\Vantor:Software\\Vantor:Path:", "D:\\Old\\Vantor"},
      {"I:N:C:\\Games\\Vantor:Software\\Vantor:Path:Addon\\", "D:\\Old\\Vantor\\Addon"},
      {"I:S:Larkspire\\Vantor:Software\\Vantor:Path:", "D:\\Old\\Vantor"},
      {"I:N:C:\\Games\\Vantor:Software\\Missing:Path:", "C:\\Games\\Vantor"},
      {"I:S:Larkspire:Software\\Vantor:Missing:", "C:\\Program Files\\Larkspire"},
      {"I:N", ""},
  };
  for (const auto& [line, dir] : cases) {
    // Reset so each case proves its own line wrote the value, including the empty result of "I:N".
    setup->installDir = "unchanged";
    ASSERT_TRUE(Run({line, "L:1"})) << line;
    EXPECT_EQ(setup->installDir, dir) << line;
  }
  ASSERT_TRUE(Run({"I:N:C:\\First", "I:N:C:\\Second", "L:1"}));
  EXPECT_EQ(setup->installDir, "C:\\Second");
}

// Only the first ten O lines are kept, each as its whole line including the code. The eleventh is
// dropped without failing the run.
TEST_F(ScriptTest, ElevenFinishingActionsKeepTheFirstTen) {
  StringList lines;
  for (int i = 0; i < 11; ++i) lines.push_back("O:+|D|readme" + std::to_string(i) + ".txt|Read");
  lines.push_back("L:1");
  ASSERT_TRUE(Run(lines));
  ASSERT_EQ(setup->finishingActions.size(), 10u);
  EXPECT_EQ(setup->finishingActions[9], "O:+|D|readme9.txt|Read");
}

// Each threshold is the weight of the pictures before it, divided by the total weight, times the L
// total. Weights 1, 1, 2 and "heavy" (read as 0) sum to 4, so with L:400 a starts at 0, b at 1/4
// of 400 = 100, c at 2/4 = 200 and d at 4/4 = 400. "P:nocolon" is skipped, and only a.bmp loads in
// the fake.
TEST_F(ScriptTest, PictureThresholdsFollowTheWeights) {
  fakes.bitmaps.loadable = {temp.Path() + kSep + "a.bmp"};
  ASSERT_TRUE(Run({"P:a.bmp:1", "P:b.bmp:1", "P:c.bmp:2", "P:d.bmp:heavy", "P:nocolon", "L:400"}));
  ASSERT_EQ(setup->pictures.size(), 4u);
  EXPECT_EQ(setup->pictures[0]->threshold, 0);
  EXPECT_EQ(setup->pictures[1]->threshold, 100);
  EXPECT_EQ(setup->pictures[2]->threshold, 200);
  EXPECT_EQ(setup->pictures[3]->weight, 0);
  EXPECT_EQ(setup->pictures[3]->threshold, 400);
  EXPECT_NE(setup->pictures[0]->bitmap, nullptr);
  // A bitmap missing beside the installer is looked for among the support files.
  EXPECT_EQ(setup->pictures[1]->bitmap, nullptr);
  EXPECT_EQ(setup->pictures[1]->path, temp.Path() + kSep + "b.bmp");
  // After the failed load beside the installer, the third attempt is b.bmp in the temporary
  // support folder, and that search leaves the support files extracted.
  EXPECT_EQ(fakes.bitmaps.attempts[2], setup->Package().TempDirFor("") + "\\b.bmp");
  EXPECT_TRUE(setup->Package().SupportFilesExtracted());

  setup->pictures.clear();
  // With every weight 0 the total weight is 0 too, and each threshold comes out 0.
  ASSERT_TRUE(Run({"P:a.bmp:0", "P:b.bmp:0", "L:400"}));
  ASSERT_EQ(setup->pictures.size(), 2u);
  for (const auto& picture : setup->pictures) EXPECT_EQ(picture->threshold, 0);
}

// setup.crc holds a name, blanks and a hexadecimal CRC with or without 0x, ending in LF or CRLF.
// Its five lines give four entries; the last reads "fF" after two blanks as 0xFF. A CRC listed
// without .gz is attached to an F line whose source is the .gz file, and each F line with that
// source gets it, so both Levels\a.pak.gz items expect a CRC, the second checked as 1.
TEST_F(ScriptTest, CrcListBesideTheInstaller) {
  temp.Write("setup.crc", "Data\\core.pak 8390be0b\nLevels\\a.pak 0x1\r\nnoblank\n  \nx  fF\n");
  setup->UseFileList({{"Levels\\a.pak.gz", 10, Volume(1)}});
  ASSERT_TRUE(Run({"F:Data\\core.pak:Data\\core.pak", "F:Levels\\a.pak.gz:Levels\\a.pak",
                   "F:Levels\\a.pak.gz:Levels\\copy.pak", "L:1"}));
  ASSERT_EQ(setup->crcList.size(), 4u);
  EXPECT_EQ(setup->crcList[0].name, "Data\\core.pak");
  EXPECT_EQ(setup->crcList[0].crc, 0x8390BE0Bu);
  EXPECT_EQ(setup->crcList[1].crc, 1u);
  EXPECT_EQ(setup->crcList[2].name, "");
  EXPECT_EQ(setup->crcList[3].crc, 0xFFu);
  EXPECT_EQ(setup->fileQueue.At(0)->expectedCrc, 0x8390BE0Bu);
  EXPECT_TRUE(setup->fileQueue.At(1)->expectedCrc)
      << "the entry without .gz attaches to the .gz source";
  EXPECT_TRUE(setup->fileQueue.At(2)->expectedCrc)
      << "a second line of the same source is checked too";
  EXPECT_EQ(setup->fileQueue.At(2)->expectedCrc, 1u);
}

// Without setup.crc the run still succeeds, the list is empty and the queued file has no expected
// CRC.
TEST_F(ScriptTest, MissingCrcListIsNoError) {
  ASSERT_TRUE(Run({"F:a:b", "L:1"}));
  EXPECT_TRUE(setup->crcList.empty());
  EXPECT_FALSE(setup->fileQueue.At(0)->expectedCrc);
}

// Only CR LF ends a line. A lone LF or CR stays inside its line, the empty line between two CR LF
// pairs is dropped, and the last line is kept without a line end.
TEST_F(ScriptTest, LoadScriptSplitsOnCrLfOnly) {
  temp.Write("setup.dat", "A:Vantor\nR:Key\r\n\r\nG:Gr\roup\r\nJ:last");
  setup->Package().scriptPath = temp.Path() + kSep + "setup.dat";
  ASSERT_TRUE(setup->LoadScript());
  EXPECT_EQ(setup->scriptLines, StringList({"A:Vantor\nR:Key", "G:Gr\roup", "J:last"}));
}

// LoadScript replaces $SETUP_SHORTCUT_PLAY with its text before Run splits the S line, so the
// colon inside the expanded text separates source and destination.
TEST_F(ScriptTest, ExpansionHappensBeforeFieldsAreSplit) {
  texts.texts["SETUP_SHORTCUT_PLAY"] = "Play:vantor.exe";
  setup->Package().scriptPath = temp.Path() + kSep + "setup.dat";
  temp.Write("setup.dat", "S:$SETUP_SHORTCUT_PLAY\r\nL:1\r\n");
  ASSERT_TRUE(setup->LoadScript());
  ASSERT_TRUE(Run(setup->scriptLines));
  ASSERT_EQ(setup->menuShortcuts.size(), 1u);
  EXPECT_EQ(setup->menuShortcuts[0]->source, "Play");
  EXPECT_EQ(setup->menuShortcuts[0]->destination, "vantor.exe");
}

// Codes without their fields ("SD", "Sd", "S:") add no shortcut and do not fail the run. With
// weights 1 and 1 and a total of 5000000000, b starts at half, 2500000000, which does not fit in
// 32 bits.
TEST_F(ScriptTest, ShortLinesAndHugeTotalsDoNotBreakTheInterpreter) {
  ASSERT_TRUE(Run({"SD", "Sd", "S:", "P:a.bmp:1", "P:b.bmp:1", "L:5000000000"}));
  EXPECT_TRUE(setup->desktopShortcuts.empty());
  EXPECT_TRUE(setup->menuShortcuts.empty());
  ASSERT_EQ(setup->pictures.size(), 2u);
  EXPECT_EQ(setup->pictures[1]->threshold, 2500000000) << "half-way through a 5 GB product";
  setup->pictures.clear();
  // Odd weights put b past the total.
  ASSERT_TRUE(Run({"P:a.bmp:2", "P:b.bmp:-1", "P:c.bmp:1", "L:9223372036854775807"}));
  ASSERT_EQ(setup->pictures.size(), 3u);
  // Weights 2, -1 and 1 sum to 2, and the weight before b is also 2, so b's share is the whole
  // INT64_MAX total, and the threshold must equal it exactly.
  EXPECT_EQ(setup->pictures[1]->threshold, INT64_MAX) << "held at the largest threshold";
}

// Totals at the edges of 32-bit numbers: the L line, the pictures' places
// in the copy (here half-way and three quarters) and the space asked for.
TEST_F(ScriptTest, TotalsPast32BitsKeepEveryByte) {
  // Weights 2, 1 and 1 sum to 4, so b starts at 2/4 and c at 3/4 of the total, rounded to the
  // nearest byte with a half going up. 4294967295 gives 2147483647.5 to 2147483648 and
  // 3221225471.25 to 3221225471. 4294967297 gives 2147483648.5 to 2147483649 and 3221225472.75 to
  // 3221225473. 0x1900000000 checks a hexadecimal total of 107374182400.
  struct Case {
    const char* line;
    int64_t total, half, threeQuarters;
  } cases[] = {
      {"L:2147483648", 2147483648ll, 1073741824ll, 1610612736ll},
      {"L:4294967295", 4294967295ll, 2147483648ll, 3221225471ll},
      {"L:4294967296", 4294967296ll, 2147483648ll, 3221225472ll},
      {"L:4294967297", 4294967297ll, 2147483649ll, 3221225473ll},
      {"L:0x1900000000", 107374182400ll, 53687091200ll, 80530636800ll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    setup->pictures.clear();
    // The L line comes after the P lines, so the thresholds are computed from the total once the
    // script has been read, not as each P line is met.
    ASSERT_TRUE(Run({"P:a.bmp:2", "P:b.bmp:1", "P:c.bmp:1", c.line}));
    EXPECT_EQ(setup->totalSize, c.total);
    ASSERT_EQ(setup->pictures.size(), 3u);
    EXPECT_EQ(setup->pictures[1]->threshold, c.half);
    EXPECT_EQ(setup->pictures[2]->threshold, c.threeQuarters);
  }
}

// An application name that itself holds %0 would bring %0 back after every substitution.
// ExpandLine still returns true here, and at least one line reaches the capturing frame.
TEST_F(ScriptTest, AnApplicationNameHoldingPercentZeroStopsExpanding) {
  setup->run.appName = "%0 Deluxe";
  CapturingAppFrame capture;
  std::string text = "%0 Setup";
  EXPECT_TRUE(setup->ExpandLine(text, true));
  EXPECT_FALSE(capture.lines.empty());
}
