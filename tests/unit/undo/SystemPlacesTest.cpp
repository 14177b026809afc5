// The system's own folders, in which no log makes the uninstaller remove
// anything; the folders of products, which it empties.
#include <gtest/gtest.h>

#include "Undo/SystemPlaces.h"

namespace {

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
