// The native implementations of the services. Windows runs the real ones in
// the win32 suite.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <map>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Platform/SystemServices.h"
#include "support/TempDir.h"

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvironmentGuard {
 public:
  // Only the first Set of a name records its original value and whether it existed. Repeated Sets
  // in one test therefore still restore the value from before the test. A null value unsets the
  // variable.
  void Set(const char *name, const char *value) {
    if (!saved_.count(name)) {
      const char *old = std::getenv(name);
      saved_[name] =
          old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string());
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Each recorded variable gets its saved text back, or is removed if it did not exist before.
  ~EnvironmentGuard() {
    for (const auto &s : saved_)
      if (s.second.first)
        setenv(s.first.c_str(), s.second.second.c_str(), 1);
      else
        unsetenv(s.first.c_str());
  }

 private:
  // Maps each name to a pair: whether it was set, and its old text.
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

class PosixServicesTest : public ::testing::Test {
 protected:
  PlatformServices platform;
  // services refers into platform, so platform must be declared before it; members are initialised
  // in declaration order.
  const SetupServices &services = platform.Services();
  // env is declared last, so it is destroyed first and the environment is restored before platform
  // goes.
  EnvironmentGuard env;
};

}  // namespace

TEST_F(PosixServicesTest, LanguageComesFromTheLocaleEnvironment) {
  struct Case {
    const char *lcAll;
    const char *lcMessages;
    const char *lang;
    // This is the expected value of the low 10 bits. Only the letters before _, . or @ count,
    // matched without case, so DE_de gives 7. A longer code such as csb, the C and POSIX locales
    // and an unset LANG all give 9, as en_GB and pt_BR do.
    uint16_t primary;
  } cases[] = {
      {nullptr, nullptr, "cs_CZ.UTF-8", 5},
      {nullptr, nullptr, "de_DE.UTF-8", 7},
      {nullptr, nullptr, "es_ES", 10},
      {nullptr, nullptr, "fr_CA.ISO-8859-1", 12},
      {nullptr, nullptr, "it_IT@euro", 16},
      {nullptr, nullptr, "pl", 21},
      {nullptr, nullptr, "ru_RU.KOI8-R", 25},
      {nullptr, nullptr, "en_GB.UTF-8", 9},
      {nullptr, nullptr, "pt_BR.UTF-8", 9},
      {nullptr, nullptr, "C", 9},
      {nullptr, nullptr, "POSIX", 9},
      {nullptr, nullptr, "DE_de", 7},
      {nullptr, nullptr, "csb_PL", 9},  // Kashubian, not Czech
      {nullptr, nullptr, nullptr, 9},
      {"fr_FR.UTF-8", nullptr, "de_DE.UTF-8", 12},
      {"", nullptr, "de_DE.UTF-8", 7},
      {nullptr, "ru_RU.UTF-8", "de_DE.UTF-8", 25},
      {"it_IT", "ru_RU.UTF-8", "de_DE.UTF-8", 16},
  };
  // LC_ALL wins when set and non-empty, then LC_MESSAGES, then LANG. The row with an empty LC_ALL
  // falls through to LANG's de_DE and gives 7.
  for (const auto &c : cases) {
    // All three variables are set or unset in every round, so no value leaks from one case into
    // the next.
    env.Set("LC_ALL", c.lcAll);
    env.Set("LC_MESSAGES", c.lcMessages);
    env.Set("LANG", c.lang);
    uint16_t id = services.system->UserDefaultLanguage();
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") +
                 " " + (c.lang ? c.lang : "-"));
    // The primary number sits in the low 10 bits and the sublanguage above them. For de_DE the
    // result is 7 + (1 << 10) = 1031.
    EXPECT_EQ(id & 0x3FF, c.primary);
    EXPECT_EQ(id >> 10, 1) << "default sublanguage";
  }
}

TEST_F(PosixServicesTest, ExpandEnvironmentUsesTheProcessEnvironment) {
  env.Set("GS_TEST_GAMES", "/srv/games");
  env.Set("GS_TEST_UNSET", nullptr);
  env.Set("ProgramFiles", nullptr);
  // Only %name% is replaced. The backslash after it is kept, so the separators come out mixed.
  EXPECT_EQ(services.system->ExpandEnvironment("%GS_TEST_GAMES%\\Vantor"), "/srv/games\\Vantor");
  EXPECT_EQ(services.system->ExpandEnvironment("%GS_TEST_UNSET%\\x"), "%GS_TEST_UNSET%\\x");
  // Without the variable the user's games folder stands in for Program
  // Files; never a literal "%ProgramFiles%" folder.
  env.Set("HOME", "/home/player");
  // That folder is HOME with /Games appended, giving /home/player/Games.
  EXPECT_EQ(services.system->ExpandEnvironment("%ProgramFiles%\\Larkspire"),
            "/home/player/Games\\Larkspire");
  env.Set("HOME", nullptr);
  // With HOME unset as well, the fallback is /opt, and the uppercase spelling reaches the same
  // variable.
  EXPECT_EQ(services.system->ExpandEnvironment("%PROGRAMFILES%\\Larkspire"), "/opt\\Larkspire");
  env.Set("ProgramFiles", "/srv/programs");
  // Once ProgramFiles is set, it takes precedence over both fallbacks.
  EXPECT_EQ(services.system->ExpandEnvironment("%ProgramFiles%\\Larkspire"),
            "/srv/programs\\Larkspire");
}

TEST_F(PosixServicesTest, TempPathEndsInASeparator) {
  struct Case {
    const char *tmpdir;
    const char *expected;
  } cases[] = {
      {nullptr, "/tmp/"},
      {"", "/tmp/"},
      {"/var/tmp", "/var/tmp/"},
      {"/var/tmp/", "/var/tmp/"},
  };
  // An unset or empty TMPDIR falls back to /tmp. A slash is appended only when the value lacks
  // one, so /var/tmp/ is not doubled.
  for (const auto &c : cases) {
    env.Set("TMPDIR", c.tmpdir);
    std::string path;
    EXPECT_TRUE(services.system->TempPath(path));
    EXPECT_EQ(path, c.expected);
  }
}

TEST_F(PosixServicesTest, MessageBoxIsOneLineOnStandardErrorAndAnsweredAtOnce) {
  struct Case {
    unsigned type;
    int answer;
  } cases[] = {
      {kMbOk | kMbIconExclamation, kIdOk},
      {kMbOk | kMbIconHand, kIdOk},
      {kMbYesNo | kMbIconQuestion, kIdYes},
  };
  for (const auto &c : cases) {
    ::testing::internal::CaptureStderr();
    // The caption and text go to standard error as one line, "[caption] text", with the newline
    // turned into a space. The answer is immediate: OK for an OK box and Yes for a yes/no box,
    // whatever the icon.
    int answer = services.messageBoxes->Show("first\nsecond", "Vantor Setup", c.type);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer) << c.type;
    EXPECT_EQ(err, "[Vantor Setup] first second\n");
  }
}

TEST_F(PosixServicesTest, RestartIsRefusedWithADiagnosticLine) {
  // capture records the diagnostic lines written during the test together with their levels.
  CapturingAppFrame capture;
  EXPECT_FALSE(services.session->RequestRestart());
  ASSERT_EQ(capture.lines.size(), 1u);
  EXPECT_EQ(capture.levels[0], DiagLevel::Warning);
}

TEST_F(PosixServicesTest, NoRegistryResourcesOrDirectX) {
  // XDG_DATA_HOME points at an empty folder, so no store from elsewhere can answer.
  TempDir data_home;  // an empty registry store
  env.Set("XDG_DATA_HOME", data_home.Path().c_str());
  std::string data = "unchanged";
  EXPECT_FALSE(services.registry->KeyExists(RegistryRoot::LocalMachine, "SOFTWARE"));
  EXPECT_FALSE(services.registry->ReadValue(RegistryRoot::CurrentUser, "Software", "x", data));
  services.resources->SelectModule("");
  // bytes and size start as non-null and non-zero values, so the checks show that a failed Find
  // clears both.
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>("x");
  uint32_t size = 7;
  EXPECT_FALSE(services.resources->Find("SETUP.DAT", bytes, size));
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(size, 0u);
  // Both start at 7, so the zeros afterwards show that a failed GetVersion still writes them.
  uint32_t version = 7, revision = 7;
  EXPECT_FALSE(services.directx->GetVersion("./DirectX\\dsetup.dll", version, revision));
  EXPECT_EQ(version, 0u);
  EXPECT_EQ(revision, 0u);
}

TEST_F(PosixServicesTest, ModulePathNamesThisProgram) {
  std::string path = services.system->ModulePath();
  // "/unit_platform" has 14 characters, and the size check keeps substr in range.
  ASSERT_GE(path.size(), 14u);
  EXPECT_EQ(path.substr(path.size() - 14), "/unit_platform");
}

TEST_F(PosixServicesTest, RunLocksKeepTwoHoldersOfOneNameApart) {
  // The pid gives separate processes running this test different lock names.
  const std::string name = "destination:/games/vantor-" + std::to_string(getpid());
  auto other = std::make_unique<PlatformServices>();
  ASSERT_TRUE(services.runLocks->TryHold(name));
  // Each PlatformServices is a separate holder. A name held by one is refused to the others,
  // whatever its case, while a different name is free.
  EXPECT_FALSE(other->Services().runLocks->TryHold(name)) << "held by another holder";
  EXPECT_FALSE(
      other->Services().runLocks->TryHold("DESTINATION:/GAMES/VANTOR-" + std::to_string(getpid())))
      << "names compare without regard to case";
  EXPECT_TRUE(other->Services().runLocks->TryHold(name + "-other"));
  PlatformServices third;
  // third is refused because other now holds name-other. Resetting other releases every lock it
  // held.
  EXPECT_FALSE(third.Services().runLocks->TryHold(name + "-other"));
  other.reset();  // its holder ends: its locks are free again
  EXPECT_TRUE(third.Services().runLocks->TryHold(name + "-other"));
}

// Each lock's file goes when its holder lets go: runs of many products and
// folders leave no files behind in the temporary folder.
TEST_F(PosixServicesTest, RunLockFilesGoWhenReleased) {
  TempDir folder;
  // TMPDIR points at an empty folder, so its listing counts only the lock files made here.
  env.Set("TMPDIR", folder.Path().c_str());
  std::vector<FileOps::DirEntry> entries;
  for (int round = 0; round < 3; ++round) {
    auto holder = std::make_unique<PlatformServices>();
    ASSERT_TRUE(holder->Services().runLocks->TryHold("product:Vantor"));
    ASSERT_TRUE(
        holder->Services().runLocks->TryHold("destination:/games/vantor-" + std::to_string(round)));
    ASSERT_TRUE(FileOps::ListDirectory(folder.Path(), entries));
    EXPECT_EQ(entries.size(), 2u) << "a file for each lock held";
    // other is created while holder still holds the product lock, so its first TryHold fails and
    // the one after the reset succeeds.
    PlatformServices other;
    EXPECT_FALSE(other.Services().runLocks->TryHold("product:Vantor"));
    holder.reset();
    EXPECT_TRUE(other.Services().runLocks->TryHold("product:Vantor")) << "free once let go";
  }
  ASSERT_TRUE(FileOps::ListDirectory(folder.Path(), entries));
  EXPECT_TRUE(entries.empty()) << entries.size() << " lock files left";
}

TEST_F(PosixServicesTest, RegistryStoreKeepsKeysAndValuesAcrossRuns) {
  TempDir data;
  env.Set("XDG_DATA_HOME", data.Path().c_str());
  IRegistry &registry = *services.registry;
  const RegistryRoot hklm = RegistryRoot::LocalMachine;
  EXPECT_FALSE(registry.KeyExists(hklm, "Software\\Vantor Games\\Vantor"));
  std::vector<std::string> created;
  // created receives every level CreateKey had to make, outermost first. A later call under
  // existing levels reports only the new one, in the spelling given.
  ASSERT_TRUE(registry.CreateKey(hklm, "Software\\Vantor Games\\Vantor", &created));
  EXPECT_EQ(created, std::vector<std::string>(
                         {"Software", "Software\\Vantor Games", "Software\\Vantor Games\\Vantor"}));
  created.clear();
  ASSERT_TRUE(registry.CreateKey(hklm, "software\\vantor games\\Vantor\\Sub", &created));
  EXPECT_EQ(created, std::vector<std::string>({"software\\vantor games\\Vantor\\Sub"}))
      << "levels compare without case";
  // Texts with the store's own separators survive.
  const std::string odd = "C:\\Games\\Tab\there\nand line\\";
  EXPECT_TRUE(registry.SetStringValue(hklm, "Software\\Vantor Games\\Vantor", "MAIN", odd));
  EXPECT_TRUE(registry.SetNumberValue(hklm, "Software\\Vantor Games\\Vantor", "Size", 6));
  EXPECT_TRUE(registry.SetStringValue(RegistryRoot::ClassesRoot, ".vtm", "", "VantorMission"));

  PlatformServices later;  // the next run reads the file
  IRegistry &next = *later.Services().registry;
  std::string value;
  EXPECT_TRUE(next.KeyExists(hklm, "SOFTWARE\\vantor games\\vantor"));
  // The buffer size limits the read: the text fits in 256 bytes but not in 8, and a read that does
  // not fit fails.
  ASSERT_TRUE(next.ReadValue(hklm, "Software\\Vantor Games\\Vantor", "main", value, 256));
  EXPECT_EQ(value, odd);
  EXPECT_FALSE(next.ReadValue(hklm, "Software\\Vantor Games\\Vantor", "main", value, 8))
      << "does not fit";
  ASSERT_TRUE(next.ReadValue(hklm, "Software\\Vantor Games\\Vantor", "Size", value, 4));
  // A number reads back as four bytes, lowest first, so 6 becomes 06 00 00 00.
  EXPECT_EQ(value, std::string("\x06\0\0\0", 4));
  // The empty value name is stored and read back like any other.
  ASSERT_TRUE(next.ReadValue(RegistryRoot::ClassesRoot, ".vtm", "", value, 256));
  EXPECT_EQ(value, "VantorMission");
  EXPECT_FALSE(next.KeyExists(RegistryRoot::CurrentUser, ".vtm")) << "roots are apart";

  // One value goes, the key and its other values stay.
  ASSERT_TRUE(next.SetStringValue(hklm, "Software\\Vantor Games\\Vantor", "Tray", "x"));
  // Value names match without case, so TRAY deletes Tray.
  EXPECT_TRUE(next.DeleteValue(hklm, "Software\\Vantor Games\\Vantor", "TRAY"));
  // Nothing left to delete is no failure: a roll-back may meet it twice.
  EXPECT_TRUE(next.DeleteValue(hklm, "Software\\Vantor Games\\Vantor", "Tray")) << "gone already";
  // DeleteValue on a missing key is no failure either.
  EXPECT_TRUE(next.DeleteValue(hklm, "Software\\No Such Key", "Tray"));
  EXPECT_FALSE(next.ReadValue(hklm, "Software\\Vantor Games\\Vantor", "Tray", value, 256));
  EXPECT_TRUE(next.ReadValue(hklm, "Software\\Vantor Games\\Vantor", "MAIN", value, 256));
  // A key with a subkey is refused, so keys must be removed bottom up. Removing a leaf takes its
  // values with it and leaves its parent in place.
  EXPECT_FALSE(next.DeleteKeyIfLeaf(hklm, "Software\\Vantor Games\\Vantor")) << "it has a subkey";
  EXPECT_TRUE(next.DeleteKeyIfLeaf(hklm, "Software\\Vantor Games\\Vantor\\Sub"));
  EXPECT_TRUE(next.DeleteKeyIfLeaf(hklm, "Software\\Vantor Games\\Vantor"));
  EXPECT_FALSE(next.ReadValue(hklm, "Software\\Vantor Games\\Vantor", "MAIN", value, 256))
      << "values go with it";
  EXPECT_TRUE(next.KeyExists(hklm, "Software\\Vantor Games"));
}

TEST_F(PosixServicesTest, RegistryStoreThatIsNotOursIsNeitherReadNorReplaced) {
  TempDir data;
  env.Set("XDG_DATA_HOME", data.Path().c_str());
  // A file that is not in the store's own form is treated as foreign. Lookups find no keys,
  // CreateKey fails, and the file keeps its exact bytes.
  data.Write("game-setup/registry", "something else\nkey\tHKLM\tSoftware\n");
  EXPECT_FALSE(services.registry->KeyExists(RegistryRoot::LocalMachine, "Software"));
  EXPECT_FALSE(services.registry->CreateKey(RegistryRoot::LocalMachine, "Software\\X", nullptr));
  EXPECT_EQ(data.Read("game-setup/registry"), "something else\nkey\tHKLM\tSoftware\n");
  // Without any home there is no store and nothing is written.
  env.Set("XDG_DATA_HOME", nullptr);
  env.Set("HOME", nullptr);
  EXPECT_FALSE(services.registry->CreateKey(RegistryRoot::LocalMachine, "Software\\X", nullptr));
}

TEST_F(PosixServicesTest, ShortcutsAreDesktopLaunchersInTheXdgFolders) {
  TempDir home;
  // With the XDG variables unset, Programs maps under HOME/.local/share/applications and the
  // desktop to HOME/Desktop. Setting XDG_DATA_HOME moves the applications folder under it, for
  // common and per-user folders alike.
  env.Set("HOME", home.Path().c_str());
  env.Set("XDG_DATA_HOME", nullptr);
  env.Set("XDG_DESKTOP_DIR", nullptr);
  IShellLinks &shell = *services.shellLinks;
  std::string folder;
  ASSERT_TRUE(shell.SpecialFolder(ShellFolder::Programs, folder));
  EXPECT_EQ(folder, home.Path() + "/.local/share/applications");
  ASSERT_TRUE(shell.SpecialFolder(ShellFolder::CommonDesktop, folder));
  EXPECT_EQ(folder, home.Path() + "/Desktop");
  env.Set("XDG_DATA_HOME", (home.Path() + "/data").c_str());
  ASSERT_TRUE(shell.SpecialFolder(ShellFolder::CommonPrograms, folder));
  EXPECT_EQ(folder, home.Path() + "/data/applications");
  EXPECT_EQ(shell.LinkExtension(), ".desktop");

  const std::string link = home.Path() + "\\Play.desktop";
  // The target and its folder contain a quote, a dollar sign and a backslash, so the escaping in
  // the launcher is tested.
  ASSERT_TRUE(shell.CreateLink(link, home.Path() + "/Games/Va\"n $tor\\vantor.exe",
                               "Play 100% Vantor", home.Path() + "/Games/Va\"n $tor"));
  const std::string text = home.Read("Play.desktop");
  // An .exe target runs through wine. In Exec the backslash becomes a slash, and the quote and the
  // dollar sign are each preceded by two backslashes. Path, Name and Comment keep the text as
  // given, the % included.
  EXPECT_EQ(text,
            "[Desktop Entry]\nType=Application\nName=Play 100% Vantor\nComment=Play 100% Vantor\n"
            "Exec=wine \"" +
                home.Path() + "/Games/Va\\\\\"n \\\\$tor/vantor.exe\"\nPath=" + home.Path() +
                "/Games/Va\"n $tor\nTerminal=false\n");
  // A target such as readme.txt is opened with xdg-open instead, and writing the same link again
  // replaces its content.
  ASSERT_TRUE(shell.CreateLink(link, "/opt/readme.txt", "Readme", "/opt"));
  EXPECT_NE(home.Read("Play.desktop").find("Exec=xdg-open \"/opt/readme.txt\"\n"),
            std::string::npos);
  // The link was named with a backslash. The file written has the same name with a slash, and it
  // must be executable.
  EXPECT_EQ(access(link.substr(0, link.rfind('\\')).append("/Play.desktop").c_str(), X_OK), 0);
  env.Set("HOME", nullptr);
  env.Set("XDG_DATA_HOME", nullptr);
  // Without HOME or XDG_DATA_HOME, no Programs folder can be named.
  EXPECT_FALSE(shell.SpecialFolder(ShellFolder::Programs, folder));
}

// What the uninstaller reads to tell whether a launcher starts the product.
TEST_F(PosixServicesTest, ALaunchersProgramReadsBackAsItWasWritten) {
  TempDir home;
  IShellLinks &shell = *services.shellLinks;
  const std::string link = home.Path() + "/Play.desktop";
  std::string target;
  // Programs containing a quote, a dollar sign, a percent sign, backslashes and backticks must
  // survive the escaping in CreateLink and come back from ReadLink in native path form.
  for (const std::string &program : {home.Path() + "/Games/Va\"n $tor 100%/vantor.exe",
                                     std::string("/opt/a\\b `x`/readme.txt")}) {
    SCOPED_TRACE(program);
    ASSERT_TRUE(shell.CreateLink(link, program, "Play", "/opt"));
    ASSERT_TRUE(shell.ReadLink(link, target));
    EXPECT_EQ(target, FileOps::NativePath(program));
  }
  struct Case {
    const char *text;
    const char *target;  // nullptr: no program can be read
  };
  // For hand-written launchers, an Exec such as sh -c true gives the Path folder instead. An
  // unclosed quote in Exec fails, and a launcher with neither Exec nor Path yields nothing.
  const Case cases[] = {
      {"[Desktop Entry]\nExec=sh -c true\nPath=/games/Vantor\n", "/games/Vantor"},
      {"[Desktop Entry]\nExec=wine \"/games/Vantor/vantor.exe\n", nullptr},  // unclosed quote
      {"[Desktop Entry]\nName=nothing to start\n", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    home.Write("Hand.desktop", c.text);
    // target is cleared, so a value left by an earlier round cannot pass the check.
    target.clear();
    EXPECT_EQ(shell.ReadLink(home.Path() + "/Hand.desktop", target), c.target != nullptr);
    if (c.target) {
      EXPECT_EQ(target, c.target);
    }
  }
  EXPECT_FALSE(shell.ReadLink(home.Path() + "/missing.desktop", target));
}

TEST_F(PosixServicesTest, WindowsPrerequisitesAreNotRunNatively) {
  TempDir dir;
  int32_t code = 5;
  // The setup is not run. RunSetup reports success and writes code 0 over the preset 5.
  EXPECT_TRUE(services.directx->RunSetup(dir.Path() + "/DirectX/dsetup.dll",
                                         dir.Path() + "/DirectX", 0x10018, code));
  EXPECT_EQ(code, 0);
  uint32_t exitCode = 9;
  // The process is reported as exited with code 0, although no such file exists in dir.
  EXPECT_EQ(
      services.processes->RunWithArguments(dir.Path() + "/OpenALwEAX.exe", {"x", "/s"}, exitCode),
      IProcesses::RunOutcome::Exited);
  EXPECT_EQ(exitCode, 0u);
  InstanceGuid guid;
  // Register fails while the helper file is absent. It succeeds once a file of that name exists,
  // even one holding only "MZ".
  EXPECT_FALSE(services.gameExplorer->Register(dir.Path() + "/GameuxInstallHelper.dll", "a.gdf",
                                               dir.Path(), 2, {}, guid))
      << "a helper library that was not installed still fails";
  dir.Write("GameuxInstallHelper.dll", "MZ");
  EXPECT_TRUE(services.gameExplorer->Register(dir.Path() + "/GameuxInstallHelper.dll", "a.gdf",
                                              dir.Path(), 2, {}, guid));
}

#endif  // _WIN32
