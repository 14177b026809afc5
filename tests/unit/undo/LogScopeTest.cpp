/*
 * These tests cover the path checks of LogScope. IsInside decides whether a path lies strictly
 * below the installation folder; it accepts either separator and either case of drive letter, and
 * refuses any spelling that could alias or leave the folder. IsOnTheWayTo accepts the folders
 * above the installation folder, but not the drive root. Parent and PartsBelow split absolute
 * paths, the helpers a removal starts from.
 */
#include <gtest/gtest.h>

#include "Undo/LogScope.h"

TEST(LogScope, WhatLiesInsideTheInstallationFolder) {
  struct Case {
    const char* path;
    bool inside;
  };
  const char* folder = "C:\\Games\\Vantor";
  // Several refused spellings would resolve inside the folder, such as ".\", a doubled separator
  // or the "\\?\" prefix. They are refused as written, not normalised, and so are stream names,
  // wildcards and paths without a drive.
  const Case cases[] = {
      {"C:\\Games\\Vantor\\a.pak", true},
      {"C:\\Games\\Vantor\\Data\\b.pak", true},
      {"C:/Games/Vantor/Data/b.pak", true},
      {"c:\\Games\\Vantor\\a.pak", true},  // the drive letter in either case
      {"C:\\Games\\Vantor", false},        // the folder itself is no file in it
      {"C:\\Games\\VantorX\\a.pak", false},
      {"C:\\Games\\a.pak", false},
      {"C:\\Windows\\System32\\kernel32.dll", false},
      {"C:\\Games\\Vantor\\..\\..\\Windows\\win.ini", false},
      {"C:\\Games\\Vantor\\.\\a.pak", false},
      {"C:\\Games\\Vantor\\\\a.pak", false},
      {"C:\\Games\\Vantor\\a.pak:stream", false},
      {"C:\\Games\\Vantor\\*.pak", false},
      {"\\\\?\\C:\\Games\\Vantor\\a.pak", false},
      {"Games\\Vantor\\a.pak", false},
      {"\\Games\\Vantor\\a.pak", false},
      {"D:\\Games\\Vantor\\a.pak", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LogScope::IsInside(c.path, folder), c.inside) << c.path;
  // With the third argument true the folder itself counts as inside, with or without a trailing
  // backslash.
  EXPECT_TRUE(LogScope::IsInside(folder, folder, true));
  EXPECT_TRUE(LogScope::IsInside("C:\\Games\\Vantor\\", folder, true));
  // POSIX roots and UNC shares are accepted as installation folders as well as drive paths.
  EXPECT_TRUE(LogScope::IsInside("/home/p/Games/Vantor/a.pak", "/home/p/Games/Vantor"));
  EXPECT_TRUE(LogScope::IsInside("\\\\server\\share\\Vantor\\a", "\\\\server\\share\\Vantor"));
  EXPECT_FALSE(LogScope::IsInside("a", "a"));
}

TEST(LogScope, FoldersOnTheWayAreThoseAboveButNotTheDrive) {
  EXPECT_TRUE(LogScope::IsOnTheWayTo("C:\\Games", "C:\\Games\\Vantor"));
  EXPECT_TRUE(LogScope::IsOnTheWayTo("C:\\Games\\", "C:\\Games\\Vantor\\Data"));
  // The drive root and the folder itself are not on the way, and a ".." component is refused; a
  // trailing backslash on the folder above is accepted (previous line).
  EXPECT_FALSE(LogScope::IsOnTheWayTo("C:\\", "C:\\Games\\Vantor"));
  EXPECT_FALSE(LogScope::IsOnTheWayTo("C:\\Games\\Vantor", "C:\\Games\\Vantor"));
  EXPECT_FALSE(LogScope::IsOnTheWayTo("C:\\Windows", "C:\\Games\\Vantor"));
  EXPECT_FALSE(LogScope::IsOnTheWayTo("C:\\Games\\..", "C:\\Games\\Vantor"));
}

// Where a removal starts: the folder above, and what lies below it.
TEST(LogScope, ParentAndPartsBelowAreAbsolutePaths) {
  // Parent returns an absolute folder or "". "C:\" and relative paths have none, so a removal
  // never climbs out of an absolute root.
  const struct {
    const char* path;
    const char* parent;
  } parents[] = {
      {"C:\\Games\\Vantor", "C:\\Games"},
      {"C:\\Games", "C:\\"},  // not "C:", which names the drive's current folder
      {"/home/p", "/home"},
      {"/home", "/"},
      {"C:\\", ""},
      {"Games\\Vantor", ""},
  };
  for (const auto& c : parents) EXPECT_EQ(LogScope::Parent(c.path), c.parent) << c.path;
  std::vector<std::string> parts;
  // PartsBelow lists the components under the base, one by one; the base may be a drive root.
  ASSERT_TRUE(LogScope::PartsBelow("C:\\Games\\Vantor\\Data\\a.pak", "C:\\", parts));
  EXPECT_EQ(parts, std::vector<std::string>({"Games", "Vantor", "Data", "a.pak"}));
  // The base's drive letter differs in case and has a trailing backslash, and it equals the path,
  // so parts come back empty yet the call succeeds.
  ASSERT_TRUE(LogScope::PartsBelow("C:\\Games\\Vantor", "c:\\Games\\Vantor\\", parts));
  EXPECT_TRUE(parts.empty());
  // A path not below the base makes PartsBelow return false.
  EXPECT_FALSE(LogScope::PartsBelow("C:\\Windows\\a", "C:\\Games", parts));
}
