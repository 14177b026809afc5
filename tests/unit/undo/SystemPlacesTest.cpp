// The system's own keys and folders, which no log and no script makes the
// uninstaller remove; the keys and folders of products, which it does.
#include <gtest/gtest.h>

#include "Undo/SystemPlaces.h"

namespace {

TEST(SystemPlaces, ProductKeysAreAcceptedTheSystemsKeysRefused) {
  struct Case {
    const char* key;
    bool accepted;
  };
  const Case cases[] = {
      {"Software\\MyGame", true},  // two levels, as many scripts write it
      {"Software\\Starfall Studio\\Raiders", true},
      {"SOFTWARE\\Studio\\Game\\1.0", true},
      {"Software\\Intelligent Games", true},
      {"", false},  // the hive's root
      {"Software", false},
      {"software", false},
      {"Software\\Microsoft", false},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", false},
      {"Software\\microsoft\\Game", false},
      {"Software\\Classes", false},
      {"Software\\Classes\\.exe", false},
      {"Software\\Policies\\Studio", false},
      {"Software\\Wow6432Node\\Studio\\Game", false},
      {"Software\\Clients\\Mail", false},
      {"Software\\RegisteredApplications", false},
      {"Software\\ODBC\\ODBC.INI", false},
      {"SYSTEM\\CurrentControlSet\\Services\\x", false},
      {"SAM", false},
      {"Software\\\\MyGame", false},  // an empty component
      {"Software\\MyGame\\", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string why = SystemPlaces::ProductKeyProblem(c.key);
    EXPECT_EQ(why.empty(), c.accepted) << why;
  }
}

TEST(SystemPlaces, KeysForTheScriptsValuesLieInTheProductKeyOrBesideIt) {
  struct Case {
    const char* key;
    const char* productKey;
    bool removed;
  };
  const Case cases[] = {
      {"Software\\Studio\\Game", "Software\\Studio\\Game", true},
      {"Software\\Studio\\Game\\Paths", "Software\\Studio\\Game", true},
      {"software\\studio\\game\\Paths", "Software\\Studio\\Game", true},
      {"Software\\Studio\\Shared", "Software\\Studio\\Game", true},  // beside, same vendor
      {"Software\\Studio\\Shared\\Deep", "Software\\Studio\\Game", true},
      {"Software\\MyGame\\Settings", "Software\\MyGame", true},
      {"Software\\MyGame", "Software\\MyGame", true},
      {"Software\\Studio", "Software\\Studio\\Game", false},  // the vendor's own key
      {"Software\\Other Studio\\Game", "Software\\Studio\\Game", false},
      {"Software\\MyGame Settings", "Software\\MyGame", false},  // a vendor of its own
      {"Software\\Other", "Software\\MyGame", false},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Software\\Studio\\Game", false},
      {"Software\\Studio\\Game", "Software", false},  // no product key of its own
      {"Software\\Studio\\Game", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " with " + c.productKey);
    const std::string why = SystemPlaces::ValueKeyProblem(c.key, c.productKey);
    EXPECT_EQ(why.empty(), c.removed) << why;
  }
}

TEST(SystemPlaces, TheSystemsFoldersAreNoInstallationFolder) {
  SystemPlaces::Folders system;
  system.kept = {"C:\\Program Files", "C:\\Program Files (x86)", "C:\\Users\\Player",
                 "C:\\Users\\Public", "C:\\ProgramData"};
  system.windows = {"C:\\Windows"};
  struct Case {
    const char* folder;
    bool accepted;
  };
  const Case cases[] = {
      {"C:\\Games\\Starfall", true},
      {"C:\\Program Files\\Studio\\Game", true},
      {"c:\\program files\\Game", true},
      {"C:\\Users\\Player\\Games\\Starfall", true},
      {"D:\\Starfall", true},
      {"C:\\", false},
      {"D:\\", false},
      {"C:\\Program Files", false},
      {"C:\\Program Files (x86)", false},
      {"C:\\Users\\Player", false},
      {"C:\\Users", false},  // above every profile
      {"C:\\ProgramData", false},
      {"C:\\Windows", false},
      {"C:\\Windows\\System32", false},
      {"Games\\Starfall", false},
      {"C:\\Games\\..\\Windows", false},
      {"", false},
#ifdef _WIN32
      // Names compare as the file system does.
      {"c:\\program files", false},
      {"C:\\WINDOWS\\Temp\\Game", false},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string why = SystemPlaces::InstallFolderProblem(c.folder, system);
    EXPECT_EQ(why.empty(), c.accepted) << why;
  }
}

}  // namespace
