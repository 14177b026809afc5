// Tables of log entries against what the uninstaller does with them: which
// files, folders, keys and registrations go, which stay, and what is told.
#include <gtest/gtest.h>

#include <algorithm>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "Os/FileOps.h"
#include "Undo/GuidText.h"
#include "Undo/UninstallPlan.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

namespace {

using Action = PlannedEntry::Action;
using Kind = UninstallProblem::Kind;

// The product's entry in the standard uninstall list. The plan accepts it only when its
// UninstallString names the product's uninstaller, as the tests below show.
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantor";
// A vendor\product key, the three-level shape; its MAIN value naming the installation folder marks
// it as the product's.
const char kProductKey[] = "Software\\Vantor Games\\Vantor";

// Each test gets a fresh temporary tree holding the installation folder and a Start-menu folder,
// plus a fake registry and a fake Game Explorer. The scope tells the plan which folders it may
// touch.
class UninstallPlanTest : public ::testing::Test {
 protected:
  UninstallPlanTest() {
    folder = temp.File("Games\\Vantor");
    shortcuts = temp.File("Start Menu\\Programs");
    scope.installFolder = folder;
    scope.shortcutFolders = {shortcuts};
    // Another program's shortcut, present in every test, so tests can check that it survives.
    temp.Write("Start Menu/Programs/other.lnk", "another program's");
  }

  // Builds entries straight from "T:argument" strings without going through Read, so type and
  // length are not checked. Each line needs at least two characters, or substr throws
  // std::out_of_range.
  std::vector<InstallLogFormat::Entry> Entries(const std::vector<std::string>& lines) {
    std::vector<InstallLogFormat::Entry> entries;
    for (const std::string& line : lines) {
      InstallLogFormat::Entry e;
      e.type = line[0];
      e.argument = line.substr(2);
      entries.push_back(e);
    }
    return entries;
  }

  // Plans and runs the whole log, as the uninstaller does.
  std::vector<UninstallProblem> Run(const std::vector<std::string>& lines, bool* failed = nullptr) {
    // Plans first, then calls Next until it returns false, then removes the files kept for last.
    // Failed and Problems are read only after all of that.
    UninstallRun run(PlanUninstall(Entries(lines), scope, registry), scope, registry, gameExplorer);
    while (run.Next()) {
    }
    run.FinishKeptFiles();
    if (failed) *failed = run.Failed();
    return run.Problems();
  }

  // Plans a single entry without running it, so the registry and files stay untouched.
  Action ActionOf(const std::string& line) {
    return PlanUninstall(Entries({line}), scope, registry)[0].action;
  }

  TempDir temp;
  std::string folder, shortcuts;
  UninstallScope scope;
  FakeRegistry registry;
  FakeGameExplorer gameExplorer;
};

// The save file is not in the log, so it and its Saves folder stay, and with them the installation
// folder.
TEST_F(UninstallPlanTest, FilesAndFoldersOfTheLogGoAndAPlayersFilesStay) {
  temp.Write("Games/Vantor/Data/core.pak", "x");
  temp.Write("Games/Vantor/vantor.exe", "x");
  temp.Write("Games/Vantor/Saves/slot1.sav", "the player's");
  temp.Write("Start Menu/Programs/Vantor/Play Vantor.lnk", "x");
  const std::string games = temp.File("Games");
  const std::string menu = shortcuts + "\\Vantor";
  // Starts as true so the test sees Run overwrite it.
  bool failed = true;
  const auto problems = Run(
      {"D:" + games, "D:" + folder, "D:" + folder + "\\Data", "F:" + folder + "\\Data\\core.pak",
       "F:" + folder + "\\vantor.exe", "D:" + temp.File("Start Menu"), "D:" + shortcuts,
       "D:" + menu, "F:" + menu + "\\Play Vantor.lnk"},
      &failed);
  EXPECT_FALSE(failed);
  EXPECT_FALSE(FileOps::PathExists(folder + "\\Data"));
  EXPECT_FALSE(FileOps::PathExists(folder + "\\vantor.exe"));
  EXPECT_FALSE(FileOps::PathExists(menu));
  EXPECT_EQ(temp.Read("Games/Vantor/Saves/slot1.sav"), "the player's");
  // The system's Start-menu folders stay, even once empty of ours.
  EXPECT_TRUE(FileOps::DirectoryExists(shortcuts));
  // Only the installation folder is told, as left behind: its logged parent Games and the
  // Start-menu folders draw no problem.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, Kind::FolderLeft);
  EXPECT_EQ(problems[0].what, folder);
}

// Each line runs on its own and must fail the run with exactly one Refused problem: a system file,
// a path that starts with the folder but climbs out through "..", a non-shortcut in the shortcut
// folder, a folder outside the scope, and a relative path.
TEST_F(UninstallPlanTest, EntriesOutsideWhatTheProductInstalledAreRefusedAndTold) {
  const std::string system = temp.Write("Windows/System32/kernel32.dll", "the system's");
  const std::string otherLink = shortcuts + "\\other.lnk";
  const std::string notAShortcut = temp.Write("Start Menu/Programs/notes.txt", "x");
  // Writing the file makes Windows\Tasks exist, so its D entry names a real folder that must still
  // survive.
  temp.Write("Windows/Tasks/.keep", "");
  const std::string escape = folder + "\\..\\..\\Windows\\System32\\kernel32.dll";
  const std::string lines[] = {"F:" + system, "F:" + escape, "F:" + notAShortcut,
                               "D:" + temp.File("Windows\\Tasks"), "F:Windows\\win.ini"};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    bool failed = false;
    const auto problems = Run({line}, &failed);
    EXPECT_TRUE(failed);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, Kind::Refused);
  }
  EXPECT_EQ(temp.Read("Windows/System32/kernel32.dll"), "the system's");
  EXPECT_TRUE(FileOps::FileExists(notAShortcut));
  EXPECT_TRUE(FileOps::FileExists(otherLink));
  EXPECT_TRUE(FileOps::DirectoryExists(temp.File("Windows\\Tasks")));
}

// A log may name any shortcut; only those that start the product, or lie
// in its own group folder, go, and the system's folders stay even empty.
TEST_F(UninstallPlanTest, ShortcutsGoOnlyWhenTheyAreTheProducts) {
  FakeShellLinks links;
  const std::string desktop = temp.File("Desktop");
  scope.shortcutFolders = {shortcuts, desktop};
  scope.links = &links;
  const std::string program = folder + "\\vantor.exe";
  struct Shortcut {
    const char* path;    // below the temporary folder
    const char* target;  // nullptr: cannot be read
    bool goes;
  };
  const Shortcut table[] = {
      {"Start Menu\\Programs\\Vantor.lnk", "vantor", true},
      {"Desktop\\Vantor.lnk", "vantor", true},
      {"Start Menu\\Programs\\Vantor\\Manual.lnk", nullptr, true},  // in the product's group
      {"Start Menu\\Programs\\other.lnk", "C:\\Other\\other.exe", false},
      {"Desktop\\other.lnk", "C:\\Other\\other.exe", false},
      {"Desktop\\broken.lnk", nullptr, false},
      // Folders of the system the log names as if the product had made them.
      {"Start Menu\\Programs\\Games\\Solitaire.lnk", "C:\\Other\\sol.exe", false},
      {"Start Menu\\Programs\\StartUp\\agent.lnk", "C:\\Other\\agent.exe", false},
  };
  std::vector<std::string> lines;
  // The log names the system's folders as if the run had made them, beside the product's own group
  // folder.
  for (const char* created : {"Start Menu", "Start Menu\\Programs", "Desktop",
                              "Start Menu\\Programs\\Vantor", "Start Menu\\Programs\\Games",
                              "Start Menu\\Programs\\StartUp", "Start Menu\\Programs\\Accessories"})
    lines.push_back("D:" + temp.File(created));
  // Accessories exists empty and holds none of the table's shortcuts, yet stays although the log
  // names it.
  FileOps::MakeDirectory(temp.File("Start Menu\\Programs\\Accessories"));
  size_t others = 0;
  for (const Shortcut& s : table) {
    const std::string path = temp.Write(s.path, "a shortcut");
    if (s.target)
      links.links.push_back({path, std::string(s.target) == "vantor" ? program : s.target, "", ""});
    lines.push_back("F:" + path);
    // Every shortcut that must stay is expected to be told once as Refused; the table has five.
    others += s.goes ? 0 : 1;
  }
  temp.Write("Start Menu/Programs/StartUp/agent.lnk", "another program's");
  bool failed = false;
  const auto problems = Run(lines, &failed);
  for (const Shortcut& s : table)
    EXPECT_EQ(FileOps::FileExists(temp.File(s.path)), !s.goes) << s.path;
  // The group folder goes whole, including Manual.lnk, whose target cannot be read.
  EXPECT_FALSE(FileOps::PathExists(temp.File("Start Menu\\Programs\\Vantor")));
  // Empty or not, the system's folders stay.
  for (const char* kept : {"Start Menu\\Programs\\Accessories", "Start Menu\\Programs", "Desktop"})
    EXPECT_TRUE(FileOps::DirectoryExists(temp.File(kept))) << kept;
  EXPECT_TRUE(failed);
  EXPECT_EQ(std::count_if(problems.begin(), problems.end(),
                          [](const UninstallProblem& p) { return p.kind == Kind::Refused; }),
            static_cast<long>(others));
}

// A logged, empty StartUp folder is passed over silently: no problem, no failure, and the folder
// stays.
TEST_F(UninstallPlanTest, AnEmptyStartUpFolderStays) {
  FileOps::MakeDirectory(temp.File("Start Menu\\Programs\\StartUp"));
  bool failed = true;
  EXPECT_TRUE(Run({"D:" + temp.File("Start Menu\\Programs\\StartUp")}, &failed).empty());
  EXPECT_FALSE(failed);
  EXPECT_TRUE(FileOps::DirectoryExists(temp.File("Start Menu\\Programs\\StartUp")));
}

#ifndef _WIN32
// Data is a symbolic link to the temporary Windows folder. The logged path lies textually inside
// the installation folder but resolves through the link, so the plan tells ThroughLink and the
// system file stays. This test is POSIX only, since it calls symlink.
TEST_F(UninstallPlanTest, NothingIsRemovedThroughALinkInTheFolder) {
  temp.Write("Windows/System32/kernel32.dll", "the system's");
  FileOps::MakeDirectory(temp.File("Games"));
  FileOps::MakeDirectory(folder);
  ASSERT_EQ(symlink(temp.File("Windows").c_str(), (folder + "/Data").c_str()), 0);
  bool failed = false;
  const auto problems = Run({"F:" + folder + "/Data/System32/kernel32.dll"}, &failed);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, Kind::ThroughLink);
  EXPECT_TRUE(failed);
  EXPECT_EQ(temp.Read("Windows/System32/kernel32.dll"), "the system's");
}
#endif

// The empty vendor key is not in the log, yet it goes once its only subkey, the product key, is
// removed.
TEST_F(UninstallPlanTest, KeysOfTheProductGoWithTheVendorKeyLeftEmpty) {
  // Quoted, as the installer writes it (the folder may hold blanks).
  registry.SetValue(RegistryRoot::LocalMachine, kUninstallKey, "UninstallString",
                    "\"" + folder + "\\UnInstall.exe\"");
  registry.AddKey(RegistryRoot::LocalMachine, "Software\\Vantor Games");
  registry.SetValue(RegistryRoot::LocalMachine, kProductKey, "MAIN", folder);
  registry.SetValue(RegistryRoot::LocalMachine, kProductKey, "Language", "de");
  const auto problems = Run({std::string("K:") + kUninstallKey, std::string("K:") + kProductKey});
  EXPECT_TRUE(problems.empty());
  EXPECT_FALSE(registry.HasKey(RegistryRoot::LocalMachine, kUninstallKey));
  EXPECT_FALSE(registry.HasKey(RegistryRoot::LocalMachine, kProductKey));
  EXPECT_FALSE(registry.HasKey(RegistryRoot::LocalMachine, "Software\\Vantor Games"));
}

// An unquoted UninstallString pointing into the folder is accepted. A quoted one pointing
// elsewhere turns the same key into a refusal.
TEST_F(UninstallPlanTest, AnUnquotedEntryOfAnEarlierInstallationIsTheProductsToo) {
  registry.SetValue(RegistryRoot::LocalMachine, kUninstallKey, "UninstallString",
                    folder + "\\UnInstall.exe");
  EXPECT_EQ(ActionOf(std::string("K:") + kUninstallKey), Action::Undo);
  registry.SetValue(RegistryRoot::LocalMachine, kUninstallKey, "UninstallString",
                    "\"C:\\Other\\UnInstall.exe\"");
  EXPECT_EQ(ActionOf(std::string("K:") + kUninstallKey), Action::Refuse);
}

// A product key with a subkey stays and is told as KeyLeft, but the run does not count as failed.
TEST_F(UninstallPlanTest, AKeyWithASubkeyOrAVendorKeyWithValuesStays) {
  registry.SetValue(RegistryRoot::LocalMachine, "Software\\Vantor Games", "Owner", "someone");
  registry.SetValue(RegistryRoot::LocalMachine, kProductKey, "MAIN", folder);
  registry.AddKey(RegistryRoot::LocalMachine, std::string(kProductKey) + "\\Other Product");
  bool failed = true;
  const auto problems = Run({std::string("K:") + kProductKey}, &failed);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(registry.HasKey(RegistryRoot::LocalMachine, kProductKey));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, Kind::KeyLeft);

  // With the subkey gone the same log removes the product key. The vendor key still has its Owner
  // value, so it stays.
  registry.DeleteKeyIfLeaf(RegistryRoot::LocalMachine,
                           std::string(kProductKey) + "\\Other Product");
  EXPECT_TRUE(Run({std::string("K:") + kProductKey}).empty());
  EXPECT_FALSE(registry.HasKey(RegistryRoot::LocalMachine, kProductKey));
  EXPECT_TRUE(registry.HasKey(RegistryRoot::LocalMachine, "Software\\Vantor Games"));
}

// Each key is refused and survives a run: another product's uninstall entry, another vendor's
// product key, a key under Microsoft even with a MAIN value naming the folder, and a system
// services key.
TEST_F(UninstallPlanTest, KeysThatAreNotTheProductsAreRefused) {
  const char* otherUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other";
  registry.SetValue(RegistryRoot::LocalMachine, otherUninstall, "UninstallString",
                    "C:\\Program Files\\Other\\remove.exe");
  registry.SetValue(RegistryRoot::LocalMachine, "Software\\Other Vendor\\Game", "MAIN",
                    "C:\\Other");
  registry.SetValue(RegistryRoot::LocalMachine, "Software\\Microsoft\\Vantor", "MAIN", folder);
  registry.SetValue(RegistryRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\x", "Start",
                    "2");
  for (const char* key :
       {otherUninstall, "Software\\Other Vendor\\Game", "Software\\Microsoft\\Vantor",
        "SYSTEM\\CurrentControlSet\\Services\\x"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(ActionOf(std::string("K:") + key), Action::Refuse);
    Run({std::string("K:") + key});
    EXPECT_TRUE(registry.HasKey(RegistryRoot::LocalMachine, key));
  }
}

// The two-level product key goes with its Settings subkey, and the Shared key beside kProductKey
// goes too. Vantor 2, whose MAIN names another folder, is refused and is the only problem told.
// Because Vantor 2 remains, the vendor key stays.
TEST_F(UninstallPlanTest, ProductKeysOfEveryShapeGoWithTheKeysMadeBesideThem) {
  const RegistryRoot hklm = RegistryRoot::LocalMachine;
  // Two levels: the product is its own vendor.
  registry.SetValue(hklm, "Software\\MyGame", "MAIN", folder);
  registry.SetValue(hklm, "Software\\MyGame\\Settings", "Language", "de");
  // Three levels, with a key for a script's value beside the product's.
  registry.SetValue(hklm, kProductKey, "MAIN", folder);
  registry.SetValue(hklm, "Software\\Vantor Games\\Shared", "Path", "C:\\Shared");
  // Another installation's product key beside it stays, whatever the log says.
  registry.SetValue(hklm, "Software\\Vantor Games\\Vantor 2", "MAIN", "C:\\Vantor 2");
  registry.AddKey(hklm, "Software\\Vantor Games");
  bool failed = false;
  const auto problems =
      Run({"K:Software\\MyGame", "K:Software\\MyGame\\Settings", "K:Software\\Vantor Games",
           std::string("K:") + kProductKey, "K:Software\\Vantor Games\\Shared",
           "K:Software\\Vantor Games\\Vantor 2"},
          &failed);
  EXPECT_TRUE(failed);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].what, "Software\\Vantor Games\\Vantor 2");
  for (const char* gone : {"Software\\MyGame", "Software\\MyGame\\Settings", kProductKey,
                           "Software\\Vantor Games\\Shared"})
    EXPECT_FALSE(registry.HasKey(hklm, gone)) << gone;
  EXPECT_TRUE(registry.HasKey(hklm, "Software\\Vantor Games\\Vantor 2"));
  EXPECT_TRUE(registry.HasKey(hklm, "Software\\Vantor Games"));
}

// Software and Software\Microsoft, the levels on the way to the uninstall entries, are skipped
// without being told. The other system keys are refused, and every key survives.
TEST_F(UninstallPlanTest, TheSystemsKeysStayEvenWithTheProductsFolderInThem) {
  // A MAIN value is no proof where the key is the system's: the levels on
  // the way to the uninstall entries are passed over, the others refused.
  struct Case {
    const char* key;
    Action action;
  };
  const Case cases[] = {
      {"Software", Action::Skip},
      {"Software\\Microsoft", Action::Skip},
      {"Software\\Classes\\Vantor", Action::Refuse},
      {"Software\\Wow6432Node\\Vantor", Action::Refuse},
      {"Software\\Policies\\Vantor", Action::Refuse},
      {"SYSTEM\\Vantor", Action::Refuse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    registry.SetValue(RegistryRoot::LocalMachine, c.key, "MAIN", folder);
    const auto plan = PlanUninstall(Entries({std::string("K:") + c.key}), scope, registry);
    EXPECT_EQ(plan[0].action, c.action);
    Run({std::string("K:") + c.key});
    EXPECT_TRUE(registry.HasKey(RegistryRoot::LocalMachine, c.key));
  }
}

TEST_F(UninstallPlanTest, TheUninstallEntryOfEveryModeIsTheProducts) {
  // An uninstaller running from outside the installation folder; its quoted path is accepted as
  // the product's too.
  scope.uninstaller = temp.File("Tools\\remove.exe");
  struct Case {
    std::string command;
    Action action;
  };
  // Each UninstallString is set in turn, and the plan for the same key is checked against it.
  const Case cases[] = {
      {"\"" + folder + "\\UnInstall.exe\"", Action::Undo},  // mode D
      {"\"UnInstall.exe\"", Action::Undo},                  // another mode: as written
      {"UnInstall.exe", Action::Undo},
      {"\"" + scope.uninstaller + "\"", Action::Undo},  // the uninstaller that runs
      {"\"C:\\Other\\remove.exe\"", Action::Refuse},
      {"\"..\\Other\\remove.exe\"", Action::Refuse},
      {"\"\"", Action::Refuse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    registry.SetValue(RegistryRoot::LocalMachine, kUninstallKey, "UninstallString", c.command);
    const auto plan = PlanUninstall(Entries({std::string("K:") + kUninstallKey}), scope, registry);
    EXPECT_EQ(plan[0].action, c.action);
    // The uninstall entry is marked to run last whether it is undone or refused.
    EXPECT_TRUE(plan[0].last);
  }
}

// The .vtm type and its class VantorMission name an editor inside the folder, so they go, and so
// does the class key the log never names itself. The three .exe and exefile keys belong to the
// system and are refused.
TEST_F(UninstallPlanTest, FileTypesWhoseProgramIsTheProductsGoTheOthersStay) {
  const std::string program = folder + "\\Editor\\editor.exe";
  registry.SetValue(RegistryRoot::ClassesRoot, ".vtm", "", "VantorMission");
  registry.AddKey(RegistryRoot::ClassesRoot, "VantorMission");
  registry.AddKey(RegistryRoot::ClassesRoot, "VantorMission\\shell");
  registry.AddKey(RegistryRoot::ClassesRoot, "VantorMission\\shell\\open");
  registry.SetValue(RegistryRoot::ClassesRoot, "VantorMission\\shell\\open\\command", "",
                    "\"" + program + "\" \"%1\"");
  registry.SetValue(RegistryRoot::ClassesRoot, "VantorMission\\DefaultIcon", "", program + ",0");
  registry.SetValue(RegistryRoot::ClassesRoot, ".exe", "", "exefile");
  registry.SetValue(RegistryRoot::ClassesRoot, "exefile\\shell\\open\\command", "", "\"%1\" %*");
  registry.SetValue(RegistryRoot::ClassesRoot, "exefile\\DefaultIcon", "", "%1");
  bool failed = false;
  const auto problems =
      Run({"C:.vtm", "C:VantorMission\\shell\\open\\command", "C:VantorMission\\DefaultIcon",
           "C:.exe", "C:exefile\\shell\\open\\command", "C:exefile\\DefaultIcon"},
          &failed);
  for (const char* gone : {".vtm", "VantorMission", "VantorMission\\shell\\open\\command",
                           "VantorMission\\DefaultIcon"})
    EXPECT_FALSE(registry.HasKey(RegistryRoot::ClassesRoot, gone)) << gone;
  for (const char* kept : {".exe", "exefile\\shell\\open\\command", "exefile\\DefaultIcon"})
    EXPECT_TRUE(registry.HasKey(RegistryRoot::ClassesRoot, kept)) << kept;
  EXPECT_TRUE(failed);
  EXPECT_EQ(std::count_if(problems.begin(), problems.end(),
                          [](const UninstallProblem& p) { return p.kind == Kind::Refused; }),
            3);
}

// Values the run set in keys of the system (a program started at logon):
// each goes while it names a program in the installation folder; the key,
// which the run did not make, stays.
TEST_F(UninstallPlanTest, ValuesTheRunSetGoWhileTheyNameTheProductsPrograms) {
  const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  registry.SetValue(RegistryRoot::LocalMachine, run, "Other", "C:\\Other\\agent.exe");
  struct Case {
    const char* name;
    std::string data;  // empty: no such value
    bool goes;
  };
  const Case cases[] = {
      {"Vantor Tray", "\"" + folder + "\\tray.exe\" /minimized", true},
      {"Vantor", folder + "\\vantor.exe", true},
      {"Vantor Gone", "", true},  // already gone: nothing to tell
      // Changed since the install, or never ours: stays, and is told.
      {"Updater", "\"C:\\Other\\update.exe\" " + folder + "\\vantor.exe", false},
      {"Other", "C:\\Other\\agent.exe", false},
  };
  // The run key logged as a key is refused, which is why the count of refusals starts at 1.
  std::vector<std::string> lines = {"K:" + run};  // as older installers logged the key
  size_t refused = 1;
  for (const Case& c : cases) {
    if (!c.data.empty()) registry.SetValue(RegistryRoot::LocalMachine, run, c.name, c.data);
    // The double backslash separates the key from the value name in a V entry.
    lines.push_back("V:" + run + "\\\\" + c.name);
    refused += c.goes ? 0 : 1;
  }
  // A V entry without a value name is refused too, bringing the expected refusals to 4: the key,
  // Updater, Other and this one.
  lines.push_back("V:" + run);  // no value name
  ++refused;
  bool failed = false;
  const auto problems = Run(lines, &failed);
  std::string data;
  for (const Case& c : cases)
    EXPECT_EQ(registry.ReadValue(RegistryRoot::LocalMachine, run, c.name, data, 4096),
              !c.goes && !c.data.empty())
        << c.name;
  EXPECT_TRUE(registry.HasKey(RegistryRoot::LocalMachine, run));
  EXPECT_TRUE(failed);
  EXPECT_EQ(problems.size(), refused);
  for (const UninstallProblem& problem : problems) EXPECT_EQ(problem.kind, Kind::Refused);

  // The product's own values alone: nothing left, nothing told.
  registry.SetValue(RegistryRoot::LocalMachine, run, "Vantor", folder + "\\vantor.exe");
  // Run with only the product's value, it goes with no problem and no failure.
  EXPECT_TRUE(Run({"V:" + run + "\\\\Vantor"}, &failed).empty());
  EXPECT_FALSE(failed);
  EXPECT_FALSE(registry.ReadValue(RegistryRoot::LocalMachine, run, "Vantor", data, 4096));
}

// A G entry removes a Game Explorer registration through a library in the installation folder. The
// fake records the library's path and the instance GUID parsed back from FormatGuid's text.
TEST_F(UninstallPlanTest, GameExplorerLibrariesOnlyFromTheInstallationFolder) {
  InstanceGuid guid;
  guid.data1 = 0xABCD;
  guid.data4[7] = 0x42;
  const std::string id = FormatGuid(guid);
  const std::string library = folder + "\\GameuxInstallHelper.dll";
  bool failed = true;
  EXPECT_TRUE(Run({"G:" + id + ":" + library}, &failed).empty());
  EXPECT_FALSE(failed);
  ASSERT_EQ(gameExplorer.removals.size(), 1u);
  EXPECT_EQ(gameExplorer.removals[0].dllPath, library);
  EXPECT_EQ(gameExplorer.removals[0].guid.data1, 0xABCDu);
  EXPECT_EQ(gameExplorer.removals[0].guid.data4[7], 0x42);

  // Loading a library runs its code: never one from elsewhere, nor no .dll.
  for (const std::string& other : {temp.File("Windows\\evil.dll"), folder + "\\payload.exe"}) {
    const auto problems = Run({"G:" + id + ":" + other});
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, Kind::Refused);
  }
  EXPECT_EQ(gameExplorer.removals.size(), 1u);

  // A library that cannot be loaded makes the removal fail and be told as Failed.
  gameExplorer.loadable = false;
  const auto missing = Run({"G:" + id + ":" + library});
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].kind, Kind::Failed);
}

TEST_F(UninstallPlanTest, TheLogAndTheUninstallerGoLastThenTheirFolder) {
  const std::string log = temp.Write("Games/Vantor/UnInstall.log", "log");
  const std::string program = temp.Write("Games/Vantor/UnInstall.exe", "program");
  UninstallRun run(
      PlanUninstall(Entries({"D:" + folder, "F:" + program, "F:" + log}), scope, registry), scope,
      registry, gameExplorer);
  // Files kept for last survive the Next loop and go only in FinishKeptFiles. The installation
  // folder, emptied by then, goes too, and no problem is told.
  run.KeepForLast(log);
  run.KeepForLast(program);
  while (run.Next()) {
  }
  EXPECT_TRUE(FileOps::FileExists(log));
  EXPECT_TRUE(FileOps::FileExists(program));
  run.FinishKeptFiles();
  EXPECT_FALSE(FileOps::PathExists(folder));
  EXPECT_TRUE(run.Problems().empty());
}

}  // namespace
