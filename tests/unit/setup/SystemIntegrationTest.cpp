// Shortcuts, registry entries, Game Explorer, DirectX and OpenAL through
// the fakes of the seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "Os/FileOps.h"
#include "Undo/GuidText.h"
#include "support/setup/SetupFixture.h"

namespace {
const RegistryRoot kHklm = RegistryRoot::LocalMachine;
const RegistryRoot kHkcr = RegistryRoot::ClassesRoot;
// Ends in a separator, so appending an item's title gives that item's uninstall key, as main and
// second are built in the tests below.
const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
}  // namespace

// Builds log and shortcut items on the fixture's setup object and reads results back from the fake
// registry, so each test states only what differs from the fixture's defaults.
class SystemIntegrationTest : public SetupFixture {
 protected:
  // Returns a reference to the stored item so a test can change its fields after adding it; the
  // item lives behind a unique_ptr, so the reference stays valid when logItems grows.
  CSetupLogFileItem& AddLog(const std::string& name, const std::string& title, StringList parents) {
    auto log = std::make_unique<CSetupLogFileItem>();
    log->fileName = name;
    log->title = title;
    // The display name is derived from the title: "Vantor" gives "Vantor Uninstall", the
    // DisplayName the registry test expects.
    log->displayName = title + " Uninstall";
    log->uninstaller = "UnInstall.exe";
    log->uninstallerInDestination = true;
    // An item's own registry entries are recorded in each of these logs, so a log listed here also
    // receives the entries of this item.
    log->parentLogs = std::move(parents);
    setup->logItems.push_back(std::move(log));
    return *setup->logItems.back();
  }
  // The source is the link name, which may hold "%0" and subfolders; the destination is the target
  // relative to the install folder; the logs given are those the link and its folders are recorded
  // in.
  void AddShortcut(bool desktop, const std::string& name, const std::string& target,
                   StringList logs) {
    auto item = std::make_unique<CSetupFileItem>(logs);
    item->source = name;
    item->destination = target;
    (desktop ? setup->desktopShortcuts : setup->menuShortcuts).push_back(std::move(item));
  }
  std::string Value(RegistryRoot root, const std::string& key, const std::string& name) {
    std::string data;
    return fakes.registry.ReadValue(root, key, name, data, 4096) ? data : "<none>";
  }
};

// Expansion rules: the INSTALL_PATH name matches in any case and becomes the install folder
// without its trailing separator; "%%" gives "%"; an unknown name is dropped; a "%" without "(" is
// dropped alone.
TEST_F(SystemIntegrationTest, ExpandInstallPathForms) {
  struct Case {
    const char* installDir;
    const char* text;
    const char* expanded;
  };
  // Drive root trace: "D:\" loses its separator and gives "D:", so "%(INSTALL_PATH)\Vantor.exe"
  // becomes "D:\Vantor.exe" with one separator, not two.
  const Case cases[] = {
      {"C:\\Games\\Vantor\\", "%(INSTALL_PATH)\\Vantor.exe", "C:\\Games\\Vantor\\Vantor.exe"},
      {"C:\\Games\\Vantor\\", "%(install_path)", "C:\\Games\\Vantor"},
      {"C:\\Games\\Vantor\\", "100%%", "100%"},
      {"C:\\Games\\Vantor\\", "%(OTHER)x", "x"},
      {"C:\\Games\\Vantor\\", "a%(INSTALL_PATH\\b", "a"},  // no ")": the rest is dropped
      {"C:\\Games\\Vantor\\", "50%x", "50x"},              // other character: only the "%" goes
      {"C:\\Games\\Vantor\\", "end%", "end"},              // a final "%" goes
      {"C:\\Games\\Vantor\\", "plain: text", "plain: text"},
      {"C:\\Games\\Vantor\\", "%(INSTALL_PATH)%(INSTALL_PATH)",
       "C:\\Games\\VantorC:\\Games\\Vantor"},
      {"D:\\", "%(INSTALL_PATH)\\Vantor.exe", "D:\\Vantor.exe"},
      // A folder without its trailing separator loses no character.
      {"C:\\Games\\Vantor", "%(INSTALL_PATH)", "C:\\Games\\Vantor"},
  };
  // installDir is set anew for each case, and the failure message names both inputs.
  for (const Case& c : cases) {
    setup->installDir = c.installDir;
    EXPECT_EQ(setup->Integration().ExpandInstallPath(c.text), c.expanded)
        << c.installDir << " " << c.text;
  }
}

// The registry step writes one uninstall key per log item, named by its title, as well as the
// product key with MAIN and the expanded registry entries, and logs each key in the logs that own
// it.
TEST_F(SystemIntegrationTest, UninstallEntriesProductKeyAndValues) {
  setup->installDir = "C:\\Games\\Vantor\\";
  setup->registryKey = "Software\\Larkspire\\Vantor";
  setup->run.appName = "Vantor";
  // The main log lists itself as its only parent, so its uninstall key is recorded in itself.
  AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  // The addon's parents include the main log, which is why its uninstall key appears in both logs'
  // entries below.
  auto& addon = AddLog("Addon.log", "Vantor Addon", {"UnInstall.log", "Addon.log"});
  addon.uninstallerInDestination = false;
  addon.uninstaller = "AddonUninstall.exe";
  // "%0" is replaced by run.appName, giving "Remove Vantor Addon".
  addon.displayName = "Remove %0 Addon";
  // Only the logs named here record the product key and the registry entries; the addon log gets
  // none of them.
  setup->integrationLogs = {"UnInstall.log"};
  RegistryEntry entry;
  entry.key = "Software\\Larkspire\\Vantor";
  entry.valueName = "Exe";
  entry.data = "%(INSTALL_PATH)\\Vantor.exe";
  setup->registryEntries.push_back(entry);
  // The uninstall parent exists before the run, so it is not logged as created; only the levels
  // this run makes appear in the entries.
  fakes.registry.CreateKey(kHklm, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                           nullptr);

  setup->RunStep(STEP_REGISTRY);

  // Keys are named by title, so the addon's key holds a blank: "...Uninstall\Vantor Addon".
  const std::string main = std::string(kUninstall) + "Vantor";
  const std::string second = std::string(kUninstall) + "Vantor Addon";
  EXPECT_EQ(Value(kHklm, main, "UninstallString"), "\"C:\\Games\\Vantor\\UnInstall.exe\"")
      << "quoted: the folder may hold blanks";
  EXPECT_EQ(Value(kHklm, main, "DisplayName"), "Vantor Uninstall");
  EXPECT_EQ(Value(kHklm, second, "UninstallString"), "\"AddonUninstall.exe\"")
      << "mode letter other than D";
  EXPECT_EQ(Value(kHklm, second, "DisplayName"), "Remove Vantor Addon")
      << "%0 never reaches the system";
  EXPECT_EQ(Value(kHklm, main, "Publisher"), "<none>")
      << "no metadata options: the two values only";
  // MAIN holds the install folder without its trailing separator.
  EXPECT_EQ(Value(kHklm, "Software\\Larkspire\\Vantor", "MAIN"), "C:\\Games\\Vantor");
  EXPECT_EQ(Value(kHklm, "Software\\Larkspire\\Vantor", "Exe"), "C:\\Games\\Vantor\\Vantor.exe");
  // Each uninstall key in its own item's parent logs; the levels this run
  // created (Larkspire) before the key, once.
  EXPECT_EQ(setup->logItems[0]->Entries(),
            StringList({"K:" + main, "K:" + second, "K:Software\\Larkspire",
                        "K:Software\\Larkspire\\Vantor"}));
  // The addon log holds nothing but its own uninstall key, since it is not among the integration
  // logs.
  EXPECT_EQ(setup->logItems[1]->Entries(), StringList({"K:" + second}));
}

// A value in a key that was there before the run and is not the product's
// (an autostart list) is logged as that value alone, and only when the run
// added it: the uninstaller removes it and leaves the key. A key the run
// made outside the product's is logged as a key, also for its second value.
TEST_F(SystemIntegrationTest, ValuesInKeysOfOthersAreLoggedAsValues) {
  // The run key exists before the step because SetValue below fills it, which is what makes it "a
  // key of others".
  const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  setup->installDir = "C:\\Games\\Vantor";
  setup->registryKey = "Software\\Larkspire\\Vantor";
  AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  setup->integrationLogs = {"UnInstall.log"};
  fakes.registry.SetValue(kHklm, run, "Other", "C:\\Other\\other.exe");
  // This value exists beforehand, so the step only overwrites it and must not log it as the run's.
  fakes.registry.SetValue(kHklm, run, "VantorTray", "C:\\Old\\tray.exe");
  const struct {
    const char* key;
    const char* name;
  } values[] = {
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Vantor"},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
       "VantorTray"},  // there before: not logged
      {"Software\\Larkspire\\Tools", "Editor"},
      {"Software\\Larkspire\\Tools", "Viewer"},
  };
  // Every entry gets the same data, expanded from the install folder without its trailing
  // separator.
  for (const auto& v : values) {
    RegistryEntry entry;
    entry.key = v.key;
    entry.valueName = v.name;
    entry.data = "%(INSTALL_PATH)\\Vantor.exe";
    setup->registryEntries.push_back(entry);
  }
  setup->RunStep(STEP_REGISTRY);
  const StringList& entries = setup->logItems[0]->Entries();
  auto logged = [&](const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
  };
  // A value entry joins the key and the value name with a doubled backslash after the "V:" prefix.
  EXPECT_TRUE(logged("V:" + run + "\\\\Vantor"));
  EXPECT_FALSE(logged("V:" + run + "\\\\VantorTray"))
      << "a value that was there before is not the run's";
  EXPECT_FALSE(logged("K:" + run)) << "the autostart list is not the product's";
  // The Tools key did not exist, so the first value creates it and it is logged as a key; the
  // second value in it adds no entry.
  EXPECT_TRUE(logged("K:Software\\Larkspire\\Tools"));
  EXPECT_FALSE(logged("V:Software\\Larkspire\\Tools\\\\Viewer")) << "its key goes with it";
  EXPECT_EQ(Value(kHklm, run, "Vantor"), "C:\\Games\\Vantor\\Vantor.exe");
  // A neighbouring value in the same key is left as it was.
  EXPECT_EQ(Value(kHklm, run, "Other"), "C:\\Other\\other.exe");
}

// With a drive-root install folder, MAIN keeps the root's separator ("D:\"), unlike the expansion
// above, which gives "D:".
TEST_F(SystemIntegrationTest, DriveRootAndNoApplicationLine) {
  setup->installDir = "D:\\";
  setup->registryKey = "Software\\Vantor";
  fakes.registry.CreateKey(kHklm, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                           nullptr);
  AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  // A file type is "extension:class:program:icon".
  setup->fileTypes = {".vtr:VantorMission:Vantor.exe:0"};
  setup->RunStep(STEP_REGISTRY);
  EXPECT_EQ(Value(kHklm, "Software\\Vantor", "MAIN"), "D:\\");
  // No integration logs are set, so the file type keys are written but not recorded anywhere.
  EXPECT_EQ(Value(kHkcr, ".vtr", ""), "VantorMission") << "written though no log records it";
  // Without an A line only the uninstall key is recorded.
  EXPECT_EQ(setup->logItems[0]->Entries(),
            StringList({"K:Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantor"}));
}

// Splits file type lines into an extension key, a class key with an open command and an icon, and
// logs each created level as a "C:" entry, from the extension down to DefaultIcon.
TEST_F(SystemIntegrationTest, FileTypeSplitting) {
  struct Case {
    const char* text;
    std::map<std::string, std::string> defaults;  // HKCR key -> default value
    StringList entries;
  };
  // The command is the quoted, expanded program followed by "%1"; the icon is the expanded
  // program, a comma, and the fourth field.
  const Case cases[] = {
      {".vtr:VantorMission:Vantor.exe:0",
       {{".vtr", "VantorMission"},
        {"VantorMission\\shell\\open\\command", "\"C:\\Games\\Vantor\\Vantor.exe\" \"%1\""},
        {"VantorMission\\DefaultIcon", "C:\\Games\\Vantor\\Vantor.exe,0"}},
       {"C:.vtr", "C:VantorMission", "C:VantorMission\\shell", "C:VantorMission\\shell\\open",
        "C:VantorMission\\shell\\open\\command", "C:VantorMission\\DefaultIcon"}},
      // The icon is the rest after the third ":".
      {".vtm:Mission:Tools\\ed.exe:1:x",
       {{".vtm", "Mission"},
        {"Mission\\shell\\open\\command", "\"C:\\Games\\Vantor\\Tools\\ed.exe\" \"%1\""},
        {"Mission\\DefaultIcon", "C:\\Games\\Vantor\\Tools\\ed.exe,1:x"}},
       {"C:.vtm", "C:Mission", "C:Mission\\shell", "C:Mission\\shell\\open",
        "C:Mission\\shell\\open\\command", "C:Mission\\DefaultIcon"}},
      {"no colon", {}, {}},
      {".vtr:VantorMission:Vantor.exe", {}, {}},  // three fields name no icon: refused
  };
  // Each case runs on fresh fakes and its own setup object, so registry and log start empty and no
  // case sees keys from another.
  for (const Case& c : cases) {
    FakeServices fresh;
    fresh.system.tempPath = temp.Path() + kSep;  // the journal needs a real folder
    CSetupObject object(fresh.Services(), &ui);
    object.installDir = "C:\\Games\\Vantor\\";
    auto log = std::make_unique<CSetupLogFileItem>();
    log->fileName = "UnInstall.log";
    object.logItems.push_back(std::move(log));
    object.integrationLogs = {"UnInstall.log"};
    object.registryKey = "Software\\Vantor";
    object.fileTypes = {c.text};
    // The step runs on this object, not on the fixture's setup.
    object.RunStep(STEP_REGISTRY);
    for (const auto& d : c.defaults) {
      std::string data;
      EXPECT_TRUE(fresh.registry.ReadValue(kHkcr, d.first, "", data, 4096))
          << c.text << " " << d.first;
      EXPECT_EQ(data, d.second) << c.text;
    }
    StringList typeEntries;
    // Only entries starting with 'C' are kept, so the uninstall key's "K:" entry does not disturb
    // the comparison.
    for (const auto& e : object.logItems[0]->Entries())
      if (e[0] == 'C') typeEntries.push_back(e);
    EXPECT_EQ(typeEntries, c.entries) << c.text;
  }
}

// Metadata options add further uninstall values: "%0" in the publisher becomes the app name, and
// the icon is taken relative to the install folder.
TEST_F(SystemIntegrationTest, UninstallMetadataFromTheOptions) {
  setup->installDir = "C:\\Games\\Vantor\\";
  // EstimatedSize trace: 5626 divided by 1024 is about 5.5, rounded up to 6.
  setup->totalSize = 5626;
  setup->run.appName = "Vantor";
  AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  setup->publisher = "%0 Games";
  setup->productVersion = "1.2";
  setup->displayIcon = "vantor.exe,0";
  setup->RunStep(STEP_REGISTRY);
  const std::string key = std::string(kUninstall) + "Vantor";
  EXPECT_EQ(Value(kHklm, key, "Publisher"), "Vantor Games");
  EXPECT_EQ(Value(kHklm, key, "DisplayVersion"), "1.2");
  EXPECT_EQ(Value(kHklm, key, "DisplayIcon"), "C:\\Games\\Vantor\\vantor.exe,0");
  // InstallLocation drops the install folder's trailing separator, as MAIN does.
  EXPECT_EQ(Value(kHklm, key, "InstallLocation"), "C:\\Games\\Vantor");
  EXPECT_EQ(Value(kHklm, key, "EstimatedSize"), "dword:6") << "KiB, rounded up";
  EXPECT_EQ(Value(kHklm, key, "NoModify"), "dword:1");
  EXPECT_EQ(Value(kHklm, key, "NoRepair"), "dword:1");
  EXPECT_EQ(Value(kHklm, key, "URLInfoAbout"), "<none>") << "no url option";
}

// The fake refuses to create keys under the locked path; the step still ends with RESULT_OK, shows
// no message and goes on to write the uninstall key.
TEST_F(SystemIntegrationTest, KeysThatCannotBeCreatedAreSkippedSilently) {
  setup->installDir = "C:\\Games\\Vantor\\";
  setup->registryKey = "Software\\Locked\\Vantor";
  AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  setup->integrationLogs = {"UnInstall.log"};
  RegistryEntry entry;
  entry.key = "Software\\Locked\\Other";
  entry.valueName = "v";
  entry.data = "d";
  setup->registryEntries.push_back(entry);
  // Both the product key and the entry's key lie under this path, so neither can be created.
  fakes.registry.failingKeys = {"Software\\Locked"};
  setup->RunStep(STEP_REGISTRY);
  EXPECT_EQ(setup->result, RESULT_OK);
  EXPECT_TRUE(fakes.messageBoxes.shown.empty());
  EXPECT_EQ(Value(kHklm, std::string(kUninstall) + "Vantor", "DisplayName"), "Vantor Uninstall");
  // A registry value's key is recorded whether or not it could be created;
  // the product key only once written.
  const StringList& entries = setup->logItems[0]->Entries();
  // The entry's key is logged before its creation is attempted, so it appears although it was
  // refused.
  EXPECT_NE(std::find(entries.begin(), entries.end(), "K:Software\\Locked\\Other"), entries.end());
  // The product key is logged only after it has been written, so a refused product key leaves no
  // entry.
  EXPECT_EQ(std::find(entries.begin(), entries.end(), "K:Software\\Locked\\Vantor"), entries.end());
}

// A roll-back after the registry step brings the set of key names back to what it was before the
// step, keeping the product key an earlier installation left.
TEST_F(SystemIntegrationTest, RollbackRemovesTheKeysOfThisRunAndKeepsEarlierOnes) {
  setup->installDir = "C:\\Games\\Vantor\\";
  setup->registryKey = "Software\\Larkspire\\Vantor";
  fakes.registry.CreateKey(kHklm, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                           nullptr);
  // An earlier installation's product key, with its value.
  fakes.registry.CreateKey(kHklm, "Software\\Larkspire\\Vantor", nullptr);
  fakes.registry.SetValue(kHklm, "Software\\Larkspire\\Vantor", "MAIN", "C:\\Old");
  AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  setup->integrationLogs = {"UnInstall.log"};
  setup->fileTypes = {".vtr:VantorMission:Vantor.exe:0"};
  // The snapshot is taken after the pre-existing keys are made, so they count as "before".
  const auto before = fakes.registry.Dump();
  setup->RunStep(STEP_REGISTRY);
  // This guards against an empty step: more than five new keys must exist, or the comparison after
  // the roll-back would prove nothing.
  ASSERT_GT(fakes.registry.Dump().size(), before.size() + 5);
  setup->Record().Rollback();
  auto after = fakes.registry.Dump();
  // Only key names are compared, not the values inside them.
  auto names = [](const std::map<std::string, std::map<std::string, std::string>>& dump) {
    StringList keys;
    for (const auto& key : dump) keys.push_back(key.first);
    return keys;
  };
  EXPECT_EQ(names(after), names(before));
  // The class key created for the file type is checked by name as well.
  EXPECT_FALSE(fakes.registry.HasKey(kHkcr, "VantorMission")) << "no empty class key stays behind";
}

// installForAllUsers picks the common folders over the current user's; menu links go into a
// groupName subfolder, while desktop links go straight into the desktop folder.
TEST_F(SystemIntegrationTest, ShortcutFoldersForAllUsersAndTheCurrentUser) {
  struct Case {
    int32_t allUsers;
    const char* menuFolder;
    const char* desktopFolder;
  };
  const Case cases[] = {{0, "user-programs", "user-desktop"},
                        {1, "common-programs", "common-desktop"}};
  for (const Case& c : cases) {
    FakeServices fresh;
    fresh.system.tempPath = temp.Path() + kSep;
    // Each shell folder maps to its own temp path, so a link's path shows which folder was chosen.
    fresh.shellLinks.folders = {{ShellFolder::Programs, temp.File("user-programs")},
                                {ShellFolder::CommonPrograms, temp.File("common-programs")},
                                {ShellFolder::Desktop, temp.File("user-desktop")},
                                {ShellFolder::CommonDesktop, temp.File("common-desktop")}};
    CSetupObject object(fresh.Services(), &ui);
    object.installDir = "C:\\Games\\Vantor\\";
    object.Integration().installForAllUsers = c.allUsers;
    object.groupName = "Larkspire";
    auto menu = std::make_unique<CSetupFileItem>(StringList{});
    menu->source = "Vantor";
    menu->destination = "Vantor.exe";
    object.menuShortcuts.push_back(std::move(menu));
    auto desk = std::make_unique<CSetupFileItem>(StringList{});
    desk->source = "Vantor";
    desk->destination = "Vantor.exe";
    object.desktopShortcuts.push_back(std::move(desk));
    object.RunStep(STEP_SHORTCUTS);
    // Menu links are made before desktop links, which is why index 0 is the menu link.
    ASSERT_EQ(fresh.shellLinks.links.size(), 2u);
    EXPECT_EQ(fresh.shellLinks.links[0].path, temp.File(c.menuFolder) + "\\Larkspire\\Vantor.lnk");
    EXPECT_EQ(fresh.shellLinks.links[1].path, temp.File(c.desktopFolder) + "\\Vantor.lnk");
  }
}

// With createDesktopShortcuts cleared, the desktop list is skipped and the menu link is still
// made.
TEST_F(SystemIntegrationTest, AClearedDesktopBoxLeavesOutOnlyTheDesktopLinks) {
  for (bool desktopWanted : {true, false}) {
    SCOPED_TRACE(desktopWanted);
    FakeServices fresh;
    fresh.system.tempPath = temp.Path() + kSep;
    fresh.shellLinks.folders = {{ShellFolder::Programs, temp.File("programs")},
                                {ShellFolder::Desktop, temp.File("desktop")}};
    CSetupObject object(fresh.Services(), &ui);
    object.installDir = "C:\\Games\\Vantor\\";
    object.groupName = "Larkspire";
    object.Integration().createDesktopShortcuts = desktopWanted;
    // One identical item goes into each list, so only the box decides what differs.
    for (auto* list : {&object.menuShortcuts, &object.desktopShortcuts}) {
      auto item = std::make_unique<CSetupFileItem>(StringList{});
      item->source = "Vantor";
      item->destination = "Vantor.exe";
      list->push_back(std::move(item));
    }
    object.RunStep(STEP_SHORTCUTS);
    std::vector<std::string> made;
    for (const auto& link : fresh.shellLinks.links) made.push_back(link.path);
    std::vector<std::string> expected = {temp.File("programs") + "\\Larkspire\\Vantor.lnk"};
    if (desktopWanted) expected.push_back(temp.File("desktop") + "\\Vantor.lnk");
    EXPECT_EQ(made, expected);
  }
}

// Real folders are needed here because folder levels are created on disk and removed again by the
// roll-back.
TEST_F(SystemIntegrationTest, ShortcutsAreMadeAndLoggedWithTheirFolders) {
  const std::string programs = temp.File("Programs");
  const std::string desktop = temp.File("Desktop");
  FileOps::MakeDirectory(programs);
  FileOps::MakeDirectory(desktop);
  fakes.shellLinks.folders = {{ShellFolder::Programs, programs}, {ShellFolder::Desktop, desktop}};
  setup->installDir = "C:\\Games\\Vantor\\";
  setup->groupName = "Larkspire";
  setup->run.appName = "Vantor";
  AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  AddLog("Editor.log", "Editor", {"UnInstall.log", "Editor.log"});
  // "Play %0" expands to "Play Vantor", which serves as both the link's file name and its
  // description.
  AddShortcut(false, "Play %0", "Vantor.exe", {"UnInstall.log"});
  // A subfolder in the link name creates a further level under the group folder.
  AddShortcut(false, "Tools\\Editor", "Editor\\editor.exe", {"UnInstall.log", "Editor.log"});
  AddShortcut(true, "Play %0", "Vantor.exe", {"UnInstall.log"});
  setup->RunStep(STEP_SHORTCUTS);

  ASSERT_EQ(fakes.shellLinks.links.size(), 3u);
  const auto& play = fakes.shellLinks.links[0];
  EXPECT_EQ(play.path, programs + "\\Larkspire\\Play Vantor.lnk");
  EXPECT_EQ(play.target, "C:\\Games\\Vantor\\Vantor.exe");
  // The working directory is the target's folder without its trailing separator.
  EXPECT_EQ(play.workingDirectory, "C:\\Games\\Vantor");
  EXPECT_EQ(play.description, "Play Vantor");
  const auto& editor = fakes.shellLinks.links[1];
  EXPECT_EQ(editor.path, programs + "\\Larkspire\\Tools\\Editor.lnk");
  // For a target in a subfolder, the working directory is that subfolder.
  EXPECT_EQ(editor.workingDirectory, "C:\\Games\\Vantor\\Editor");
  EXPECT_TRUE(FileOps::DirectoryExists(programs + "\\Larkspire\\Tools"));
  EXPECT_EQ(fakes.shellLinks.links[2].path, desktop + "\\Play Vantor.lnk") << "SD: desktop only";

  // Every folder level on the way (as CreatePath records them) and the
  // link, in each of the item's logs.
  const StringList& main = setup->logItems[0]->Entries();
  const StringList& second = setup->logItems[1]->Entries();
  auto has = [](const StringList& list, const std::string& e) {
    return std::find(list.begin(), list.end(), e) != list.end();
  };
  // Every entry is looked for in the main log, because each item lists it among its logs.
  for (const std::string& e :
       {"D:" + programs + "\\Larkspire", "F:" + play.path, "D:" + programs + "\\Larkspire\\Tools",
        "F:" + editor.path, "F:" + desktop + "\\Play Vantor.lnk"})
    EXPECT_TRUE(has(main, e)) << e;
  EXPECT_TRUE(has(second, "D:" + programs + "\\Larkspire\\Tools"));
  EXPECT_TRUE(has(second, "F:" + editor.path));
  // The play link belongs only to the main log, so the editor's log must not hold it.
  EXPECT_FALSE(has(second, "F:" + play.path));
  // A folder's "D:" entry precedes the link inside it, so the roll-back can remove the link before
  // its folder.
  EXPECT_LT(std::find(main.begin(), main.end(), "D:" + programs + "\\Larkspire") - main.begin(),
            std::find(main.begin(), main.end(), "F:" + play.path) - main.begin());

  // A roll-back removes the links and the folders it made, and nothing else.
  temp.Write("Programs/Larkspire/Play Vantor.lnk", "link");
  temp.Write("Programs/Larkspire/Tools/Editor.lnk", "link");
  temp.Write("Desktop/Play Vantor.lnk", "link");
  setup->Record().Rollback();
  // The whole group folder goes because the run made it; the Programs folder existed before and
  // stays.
  EXPECT_FALSE(FileOps::PathExists(programs + "\\Larkspire"));
  EXPECT_FALSE(FileOps::PathExists(desktop + "\\Play Vantor.lnk"));
  EXPECT_TRUE(FileOps::DirectoryExists(programs));
}

// Link problems neither set an error result nor show a message: a name leading out of the group
// folder is refused, and a desktop link with no desktop folder is skipped.
TEST_F(SystemIntegrationTest, ShortcutFailuresAreSilent) {
  const std::string programs = temp.File("Programs");
  FileOps::MakeDirectory(programs);
  setup->groupName = "Group";
  AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  AddShortcut(false, "..\\..\\Outside", "Vantor.exe", {"UnInstall.log"});  // refused
  AddShortcut(false, "Unsaved", "Vantor.exe", {"UnInstall.log"});
  AddShortcut(true, "Desk", "Vantor.exe", {"UnInstall.log"});
  fakes.shellLinks.folders = {{ShellFolder::Programs, programs}};  // no desktop folder
  // The fake reports that saving fails, yet the link is still counted in links.
  fakes.shellLinks.saves = false;
  setup->RunStep(STEP_SHORTCUTS);
  ASSERT_EQ(fakes.shellLinks.links.size(), 1u);
  EXPECT_EQ(fakes.shellLinks.links[0].description, "Unsaved");
  const StringList& e = setup->logItems[0]->Entries();
  // The link is recorded before its save is known to succeed.
  EXPECT_NE(std::find(e.begin(), e.end(), "F:" + programs + "\\Group\\Unsaved.lnk"), e.end())
      << "logged though not saved";
  EXPECT_EQ(setup->result, RESULT_OK);
  EXPECT_TRUE(fakes.messageBoxes.shown.empty());

  // A folder level that cannot be made ends the step: nothing after it.
  FakeServices fresh;
  fresh.system.tempPath = temp.Path() + kSep;
  temp.Write("File", "a file where the group folder should go");
  fresh.shellLinks.folders = {{ShellFolder::Programs, temp.File("File")},
                              {ShellFolder::Desktop, programs}};
  CSetupObject object(fresh.Services(), &ui);
  object.groupName = "Sub\\Deeper";
  auto item = std::make_unique<CSetupFileItem>(StringList{"x.log"});
  item->source = "A";
  item->destination = "a.exe";
  object.menuShortcuts.push_back(std::move(item));
  auto desk = std::make_unique<CSetupFileItem>(StringList{"x.log"});
  desk->source = "B";
  desk->destination = "b.exe";
  object.desktopShortcuts.push_back(std::move(desk));
  // The desktop link, which would need no group folder, is not made either, so the step stops at
  // the failing level.
  object.RunStep(STEP_SHORTCUTS);
  EXPECT_TRUE(fresh.shellLinks.links.empty());
}

// Game Explorer registration uses the helper library and the description file in the install
// folder, and builds play and support tasks from "name:path[:arguments]" lines.
TEST_F(SystemIntegrationTest, GameExplorerRegistrationAndTasks) {
  setup->installDir = "C:\\Games\\Vantor\\";
  setup->gameExplorerGdf = "Vantor.gdf.dll";
  // "no colon here" is skipped but still uses a position, so the Editor task keeps index 2; the
  // arguments are everything after the second colon.
  setup->gePlayTasks = {"Play:Vantor.exe", "no colon here", "Editor:Vantor.exe:-editor:-x"};
  setup->geSupportTasks = {"Readme:readme.txt", "Site:site.url"};
  AddLog("UnInstall.log", "Vantor", {"UnInstall.log"});
  setup->integrationLogs = {"UnInstall.log"};
  setup->RunStep(STEP_GAME_EXPLORER);
  ASSERT_EQ(fakes.gameExplorer.registrations.size(), 1u);
  const auto& r = fakes.gameExplorer.registrations[0];
  EXPECT_EQ(r.dllPath, "C:\\Games\\Vantor\\GameuxInstallHelper.dll");
  EXPECT_EQ(r.gdfPath, "C:\\Games\\Vantor\\Vantor.gdf.dll");
  // The install path passed on keeps its trailing separator.
  EXPECT_EQ(r.installPath, "C:\\Games\\Vantor\\");
  // With the fixture's defaults the scope is 2; the failure test below expects 3 when
  // installForAllUsers is 1.
  EXPECT_EQ(r.scope, 2);
  struct Expected {
    int32_t kind, index;
    const char *name, *path, *arguments;
  };
  const Expected tasks[] = {{0, 0, "Play", "C:\\Games\\Vantor\\Vantor.exe", ""},
                            {0, 2, "Editor", "C:\\Games\\Vantor\\Vantor.exe", "-editor:-x"},
                            {1, 0, "Readme", "C:\\Games\\Vantor\\readme.txt", ""},
                            {1, 1, "Site", "C:\\Games\\Vantor\\site.url", ""}};
  ASSERT_EQ(r.tasks.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.tasks[i].kind, tasks[i].kind) << i;
    EXPECT_EQ(r.tasks[i].index, tasks[i].index) << i;
    EXPECT_EQ(r.tasks[i].name, tasks[i].name) << i;
    EXPECT_EQ(r.tasks[i].path, tasks[i].path) << i;
    EXPECT_EQ(r.tasks[i].arguments, tasks[i].arguments) << i;
  }
  EXPECT_EQ(setup->result, RESULT_OK);
  // The GUID in blank-filled hexadecimal fields.
  EXPECT_EQ(
      setup->logItems[0]->Entries(),
      StringList(
          {"G:{    ABCD-  12-3456- 1AB- CDE F10 2 3}:C:\\Games\\Vantor\\GameuxInstallHelper.dll"}));
}

// Covers registration with no description file, a failed registration, an unset integration log,
// and the last case's reset instance.
TEST_F(SystemIntegrationTest, GameExplorerFailureAndNothingToRegister) {
  struct Case {
    const char* gdf;
    int32_t allUsers;
    bool succeeds;
    bool withLog;
    int32_t result;
    size_t registrations;
    size_t entries;
    bool noInstance = false;  // a system without Game Explorer: success, no instance
  };
  const Case cases[] = {
      {"", 0, true, true, RESULT_OK, 0, 0},                // no description file: nothing
      {"Vantor.gdf", 1, false, true, RESULT_ERROR, 1, 0},  // failed: error, no G entry
      {"Vantor.gdf", 1, true, false, RESULT_OK, 1, 0},     // no A line: registered, not logged
      {"Vantor.gdf", 1, true, true, RESULT_OK, 1, 1},
      {"Vantor.gdf", 1, true, true, RESULT_OK, 1, 0, true},  // nothing registered, nothing logged
  };
  for (const Case& c : cases) {
    FakeServices fresh;
    fresh.system.tempPath = temp.Path() + kSep;  // the journal needs a real folder
    fresh.gameExplorer.registerSucceeds = c.succeeds;
    // The last case's instance is reset, and the case expects the registration call but no logged
    // entry.
    if (c.noInstance) fresh.gameExplorer.instance = InstanceGuid();
    CSetupObject object(fresh.Services(), &ui);
    object.installDir = "C:\\Games\\Vantor\\";
    object.gameExplorerGdf = c.gdf;
    object.Integration().installForAllUsers = c.allUsers;
    auto log = std::make_unique<CSetupLogFileItem>();
    log->fileName = "UnInstall.log";
    object.logItems.push_back(std::move(log));
    if (c.withLog) object.integrationLogs = {"UnInstall.log"};
    object.RunStep(STEP_GAME_EXPLORER);
    // A failed registration sets RESULT_ERROR; the other cases keep RESULT_OK.
    EXPECT_EQ(object.result, c.result) << c.gdf << c.succeeds;
    ASSERT_EQ(fresh.gameExplorer.registrations.size(), c.registrations);
    if (c.registrations) {
      // installForAllUsers of 1 gives scope 3 in each case that registers.
      EXPECT_EQ(fresh.gameExplorer.registrations[0].scope, 3);
    }
    // Only the successful, logged case leaves its one G entry.
    EXPECT_EQ(object.logItems[0]->EntryCount(), c.entries);
  }
}

// Mode 0 follows the box, mode 1 always runs, and mode 2 never does. Code 0 keeps the result, 1
// turns RESULT_OK into RESULT_RESTART, and any other code gives RESULT_DIRECTX_ERROR.
TEST_F(SystemIntegrationTest, DirectXModeAndOutcomeGiveTheResult) {
  struct Case {
    int32_t mode;
    int32_t boxTicked;
    bool beside;   // a library loads from the "DirectX" folder beside the package
    bool carried;  // the package carries the redistributable (unpacked, it loads)
    int32_t code;
    int32_t before;
    int32_t after;
    size_t calls;
  };
  // A result that is already RESULT_DIRECTX_ERROR is not lowered to a restart.
  const Case cases[] = {
      {0, 1, true, false, 0, RESULT_OK, RESULT_OK, 1},
      {0, 0, true, false, 1, RESULT_OK, RESULT_OK, 0},  // box cleared: nothing
      {1, 0, true, false, 0, RESULT_OK, RESULT_OK, 1},  // silent: always
      {2, 1, true, false, 1, RESULT_OK, RESULT_OK, 0},  // no: never
      {1, 0, true, false, 1, RESULT_OK, RESULT_RESTART, 1},
      {1, 0, true, false, 7, RESULT_DIRECTX_ERROR, RESULT_DIRECTX_ERROR, 1},  // restart only from 0
      {1, 0, true, false, -5, RESULT_OK, RESULT_DIRECTX_ERROR, 1},
      {1, 0, false, true, 0, RESULT_OK, RESULT_OK, 1},  // from the temporary folder
      {1, 0, false, true, 1, RESULT_OK, RESULT_RESTART, 1},
      {1, 0, true, true, 0, RESULT_OK, RESULT_OK, 1},  // the package's own wins over one beside it
      {1, 0, false, false, 0, RESULT_OK, RESULT_DIRECTX_ERROR, 0},  // no library anywhere
  };
  for (const Case& c : cases) {
    FakeServices fresh;
    fresh.system.tempPath = "T:\\";
    // Only paths listed in loadable load, so each case decides where a library is found.
    fresh.directx.loadsAnyLibrary = false;
    CSetupObject object(fresh.Services(), &ui);
    object.Package().sourceDir = "E:\\";
    object.directxMode = static_cast<DirectXMode>(c.mode);
    object.Integration().installDirectX = c.boxTicked;
    // The result is preset to see how the DirectX outcome combines with an earlier one.
    object.result = c.before;
    if (c.beside) fresh.directx.loadable.push_back("E:\\DirectX\\dsetup.dll");
    // The carried redistributable is unpacked under the package's support folder, and a setup
    // library found there is preferred to one beside the package.
    const std::string unpackedRoot = object.Package().SupportFolder() + "\\DirectX";
    if (c.carried) {
      fresh.resources.Add("DIRECTX_INSTALLER", "the package's redistributable");
      fresh.directx.loadable.push_back(unpackedRoot + "\\dsetup.dll");
    }
    fresh.directx.setupCode = c.code;
    // The step always moves on to OpenAL, whatever the outcome.
    EXPECT_EQ(object.RunStep(STEP_DIRECTX), STEP_OPENAL);
    EXPECT_EQ(object.result, c.after) << "mode " << c.mode << " code " << c.code;
    ASSERT_EQ(fresh.directx.setupCalls.size(), c.calls) << "mode " << c.mode;
    if (c.calls) {
      EXPECT_EQ(fresh.directx.setupCalls[0].root, c.carried ? unpackedRoot : "E:\\DirectX");
      EXPECT_EQ(fresh.directx.setupCalls[0].flags, 0x10018u);
    }
  }
}

// A package that carries its script installs DirectX and OpenAL from its own
// files alone: a library or program of the same name beside it (in a
// downloads folder) is never loaded or run; without its own copy the step
// fails as when the copy is missing.
TEST_F(SystemIntegrationTest, APackageWithItsScriptNeverRunsWhatLiesBesideIt) {
  // A message text is supplied so the failing case can be recognised by its text.
  texts.texts["SETUP_STR_OPEN_AL_ERROR_PATH"] = "missing";
  for (const bool ownCopies : {false, true}) {
    SCOPED_TRACE(ownCopies ? "own copies" : "none of its own");
    FakeServices fresh;
    TempDir dir;
    fresh.system.tempPath = dir.Path() + kSep;
    // This resource is what makes the package carry its script.
    fresh.resources.Add("SETUP.DAT", "L:100\r\n");
    fresh.directx.loadsAnyLibrary = false;
    fresh.processes.runOutcome = IProcesses::RunOutcome::Exited;
    CSetupObject object(fresh.Services(), &ui);
    object.Package().sourceDir = dir.Path() + kSep;
    object.directxMode = DirectXMode::Silent;
    // These files lie beside the package and must be neither loaded nor run.
    dir.Write("OpenALwEAX.exe", "planted");
    dir.Write("DirectX/dsetup.dll", "planted");
    fresh.directx.loadable.push_back(object.Package().sourceDir + "DirectX\\dsetup.dll");
    const std::string temp = object.Package().SupportFolder();
    if (ownCopies) {
      fresh.resources.Add("DIRECTX_INSTALLER", "the package's redistributable");
      fresh.directx.loadable.push_back(temp + "\\DirectX\\dsetup.dll");
      FileOps::MakeDirectory(temp);
      // The package's own OpenAL installer is placed in the support folder.
      std::ofstream(FileOps::NativePath(temp + "\\OpenALwEAX.exe")) << "MZ";
    }
    object.RunStep(STEP_DIRECTX);
    EXPECT_EQ(object.result, ownCopies ? RESULT_OK : RESULT_DIRECTX_ERROR);
    // The result is reset so the OpenAL step is judged on its own.
    object.result = RESULT_OK;
    object.RunStep(STEP_OPENAL);
    if (ownCopies) {
      ASSERT_EQ(fresh.directx.setupCalls.size(), 1u);
      EXPECT_EQ(fresh.directx.setupCalls[0].root, temp + "\\DirectX");
      ASSERT_EQ(fresh.processes.runs.size(), 1u);
      EXPECT_EQ(fresh.processes.runs[0].program, temp + "\\OpenALwEAX.exe");
    } else {
      // The streamed text is only evaluated when the expectation fails, and it then names the
      // first attempt.
      EXPECT_TRUE(fresh.directx.setupAttempts.empty()) << fresh.directx.setupAttempts[0];
      EXPECT_TRUE(fresh.processes.runs.empty()) << fresh.processes.runs[0].program;
      ASSERT_EQ(fresh.messageBoxes.shown.size(), 1u);
      EXPECT_EQ(fresh.messageBoxes.shown[0].text, "missing");
    }
    // Removes the unpacked support folder before the next pass.
    object.Package().RemoveTree(temp, true);
  }
}

// The OpenAL installer runs with "/s"; a nonzero exit code, a missing program and a program that
// cannot start each show one exclamation box, while the result stays RESULT_OK.
TEST_F(SystemIntegrationTest, OpenALOutcomeGivesTheMessage) {
  struct Case {
    bool enabled;
    bool local;
    IProcesses::RunOutcome outcome;
    uint32_t code;
    const char* message;   // nullptr: none
    bool carried = false;  // the package's support files hold the installer too
  };
  using R = IProcesses::RunOutcome;
  // Exit codes are shown signed: 0xC0000005 appears as -1073741819.
  const Case cases[] = {
      {true, true, R::Exited, 0, nullptr, false},
      {true, true, R::Exited, 3, "Unable to install OpenAL.\nReturned value was: 3"},
      {true, true, R::Exited, 0xC0000005u,
       "Unable to install OpenAL.\nReturned value was: -1073741819"},
      {true, false, R::NotFound, 0, "missing %0"},
      {true, true, R::NotStarted, 0, "cannot start"},
      {false, true, R::Exited, 3, nullptr},
      {true, true, R::Exited, 0, nullptr, true},  // the package's own wins over one beside it
  };
  // "%0" in the missing-path text is kept as written, not expanded.
  texts.texts["SETUP_STR_OPEN_AL_ERROR_PATH"] = "missing %0";
  texts.texts["SETUP_STR_OPEN_AL_ERROR"] = "cannot start";
  setup->run.appName = "Vantor";
  for (const Case& c : cases) {
    FakeServices fresh;
    fresh.system.tempPath = temp.Path() + kSep;
    fresh.processes.runOutcome = c.outcome;
    fresh.processes.runExitCode = c.code;
    CSetupObject object(fresh.Services(), &ui);
    object.Package().sourceDir = temp.Path() + kSep;
    object.installOpenAL = c.enabled;
    object.run.appName = "Vantor";
    const std::string local = temp.Path() + kSep + "OpenALwEAX.exe";
    // The temp folder is shared by all cases, so the local installer is written or removed each
    // time, and no case sees a file left by an earlier one.
    if (c.local)
      temp.Write("OpenALwEAX.exe", "MZ");
    else
      FileOps::RemoveFile(local);
    // A copy in the app's temporary folder is preferred to the one beside the package.
    const std::string carried = object.Package().TempDirFor("Vantor") + "\\OpenALwEAX.exe";
    if (c.carried) {
      FileOps::MakeDirectory(object.Package().TempDirFor("Vantor"));
      std::ofstream(FileOps::NativePath(carried)) << "MZ";
    }
    EXPECT_EQ(object.RunStep(STEP_OPENAL), STEP_SHORTCUTS);
    EXPECT_EQ(object.result, RESULT_OK);
    if (!c.enabled) {
      EXPECT_TRUE(fresh.processes.runs.empty());
      continue;
    }
    ASSERT_EQ(fresh.processes.runs.size(), 1u);
    const std::string expected = c.carried ? carried : local;
    EXPECT_EQ(fresh.processes.runs[0].program, expected);
    // The program's path is passed again as the first argument, before "/s".
    EXPECT_EQ(fresh.processes.runs[0].arguments, std::vector<std::string>({expected, "/s"}));
    if (!c.message) {
      EXPECT_TRUE(fresh.messageBoxes.shown.empty());
    } else {
      ASSERT_EQ(fresh.messageBoxes.shown.size(), 1u);
      EXPECT_EQ(fresh.messageBoxes.shown[0].text, c.message) << "\"%0\" stays as written";
      EXPECT_EQ(fresh.messageBoxes.shown[0].type, static_cast<unsigned>(kMbIconExclamation));
    }
  }
}
