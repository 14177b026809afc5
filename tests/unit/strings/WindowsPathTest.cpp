// The one form of a destination folder: each spelling of a folder becomes
// one text, and each folder that cannot be installed to says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Strings/WindowsPath.h"

namespace {

using WindowsPath::CanonicalFolder;
using WindowsPath::FolderProblem;

// "C:\" and names of nine characters, length characters in all.
std::string FolderOfLength(size_t length) {
  // For 15 the result is "C:\" plus nine d's (12 characters), then a separator and "dd". If one
  // character were left after a name, it would lengthen that name instead.
  std::string path = "C:\\";
  while (path.size() < length) {
    // Never a final separator: one character left lengthens the last name.
    if (path.back() != '\\' && length - path.size() >= 2) path += '\\';
    path += std::string(std::min<size_t>(9, length - path.size()), 'd');
  }
  return path;
}

// canonical is compared only when problem is None; a rejected folder must leave the output empty.
struct Case {
  std::string given;
  FolderProblem problem;
  std::string canonical;  // when accepted
};

// The output starts as "left over", so a rejection must clear it rather than leave it untouched.
// The trace shows at most 80 characters of the input plus its length, which keeps the messages for
// very long paths short.
void CheckAll(const Case* cases, size_t count, bool posixRoot) {
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.given.substr(0, 80) + " (" + std::to_string(c.given.size()) + " characters)");
    std::string canonical = "left over";
    EXPECT_EQ(CanonicalFolder(c.given, posixRoot, canonical), c.problem);
    EXPECT_EQ(canonical, c.problem == FolderProblem::None ? c.canonical : std::string());
  }
}

}  // namespace

TEST(WindowsPath, LengthsAroundTheClassicLimitsKeepTheirForm) {
  // The helper must hit the exact lengths before any row relies on it.
  ASSERT_EQ(FolderOfLength(239).size(), 239u);
  ASSERT_EQ(FolderOfLength(300).size(), 300u);
  // No length limit applies until kMaxFolderLength. Trailing separators are dropped even from a
  // 261-character input, leaving 259.
  const Case cases[] = {
      {FolderOfLength(239), FolderProblem::None, FolderOfLength(239)},
      {FolderOfLength(240), FolderProblem::None, FolderOfLength(240)},
      {FolderOfLength(259), FolderProblem::None, FolderOfLength(259)},
      {FolderOfLength(260), FolderProblem::None, FolderOfLength(260)},
      {FolderOfLength(300), FolderProblem::None, FolderOfLength(300)},
      {FolderOfLength(259) + "\\\\", FolderProblem::None, FolderOfLength(259)},
      {FolderOfLength(WindowsPath::kMaxFolderLength), FolderProblem::None,
       FolderOfLength(WindowsPath::kMaxFolderLength)},
      {FolderOfLength(WindowsPath::kMaxFolderLength + 1), FolderProblem::TooLong, ""},
  };
  CheckAll(cases, sizeof cases / sizeof cases[0], false);
}

TEST(WindowsPath, SpellingsOfOneFolderBecomeOneText) {
  // The rows show the canonical form: an upper-case drive letter, backslashes, single separators,
  // no "." names and no final separator except on a bare drive root. Blanks around the whole text
  // are trimmed, but a blank at the start of a name is kept.
  const Case cases[] = {
      {"C:\\Games\\Vantor", FolderProblem::None, "C:\\Games\\Vantor"},
      {"C:\\Games\\Vantor\\\\", FolderProblem::None, "C:\\Games\\Vantor"},
      {"C:/Games/Vantor", FolderProblem::None, "C:\\Games\\Vantor"},
      {"c:\\Games\\\\Vantor\\", FolderProblem::None, "C:\\Games\\Vantor"},
      {"C:\\Games\\.\\Vantor\\.", FolderProblem::None, "C:\\Games\\Vantor"},
      {"  D:\\Spiele\\Größe Edition  ", FolderProblem::None, "D:\\Spiele\\Größe Edition"},
      {"C:\\", FolderProblem::None, "C:\\"},
      {"c:/", FolderProblem::None, "C:\\"},
      {"C:\\\\", FolderProblem::None, "C:\\"},
      {"C:\\Games\\ Vantor", FolderProblem::None,
       "C:\\Games\\ Vantor"},  // a leading blank is a name's
  };
  CheckAll(cases, sizeof cases / sizeof cases[0], false);
}

TEST(WindowsPath, FoldersThatCannotBeInstalledToSayWhy) {
  // ".." is rejected as a bad name rather than resolved. A device name counts in any case and with
  // an extension ("nul.txt"), while COM0 is accepted. Names ending in a dot or a blank, or holding
  // ':', '*' or a tab, are bad names. A digit before ':' is not a drive letter, so "1:\Games" is
  // relative.
  const Case cases[] = {
      {"", FolderProblem::Empty, ""},
      {"   ", FolderProblem::Empty, ""},
      {"Games\\Vantor", FolderProblem::Relative, ""},
      {"..\\Vantor", FolderProblem::Relative, ""},
      {"C:Games", FolderProblem::Relative, ""},
      {"C:", FolderProblem::Relative, ""},
      {"\\Games\\Vantor", FolderProblem::Relative, ""},  // the current drive's
      {"/Games/Vantor", FolderProblem::Relative, ""},
      {"\\\\server\\share\\Vantor", FolderProblem::NetworkShare, ""},
      {"//server/share", FolderProblem::NetworkShare, ""},
      {"\\\\?\\C:\\Games\\Vantor", FolderProblem::Device, ""},
      {"\\\\.\\PhysicalDrive0", FolderProblem::Device, ""},
      {"//?/C:/Games", FolderProblem::Device, ""},
      {"\\??\\C:\\Games", FolderProblem::Device, ""},
      {"C:\\Games\\CON", FolderProblem::Device, ""},
      {"C:\\nul.txt\\Vantor", FolderProblem::Device, ""},
      {"C:\\Games\\lpt1", FolderProblem::Device, ""},
      {"C:\\Games\\COM0", FolderProblem::None, "C:\\Games\\COM0"},
      {"C:\\Games\\..\\Vantor", FolderProblem::BadName, ""},
      {"C:\\Games\\Vantor.", FolderProblem::BadName, ""},
      {"C:\\Games\\Vantor \\x", FolderProblem::BadName, ""},
      {"C:\\Games\\Van:tor", FolderProblem::BadName, ""},
      {"C:\\Games\\Van*tor", FolderProblem::BadName, ""},
      {"C:\\Games\\Van\ttor", FolderProblem::BadName, ""},
      {"1:\\Games", FolderProblem::Relative, ""},
  };
  CheckAll(cases, sizeof cases / sizeof cases[0], false);
}

TEST(WindowsPath, APosixRootCountsOnlyWhereTheHostHasOne) {
  // With posixRoot set, a path starting with a separator is accepted and written with '/'. POSIX
  // names may keep ':', a final dot and "CON", but a drive path is still checked by Windows rules,
  // and ".." and "//" are still rejected.
  const Case cases[] = {
      {"/tmp/games//Vantor/", FolderProblem::None, "/tmp/games/Vantor"},
      {"\\tmp\\games\\Vantor", FolderProblem::None, "/tmp/games/Vantor"},
      {"/", FolderProblem::None, "/"},
      {"C:\\Games", FolderProblem::None, "C:\\Games"},
      {"tmp/games", FolderProblem::Relative, ""},
      {"//server/share", FolderProblem::NetworkShare, ""},
      {"/tmp/../etc", FolderProblem::BadName, ""},
      {"/tmp/run:4/CON.", FolderProblem::None, "/tmp/run:4/CON."},  // POSIX names
      {"C:\\run:4", FolderProblem::BadName, ""},
  };
  CheckAll(cases, sizeof cases / sizeof cases[0], true);
}

TEST(WindowsPath, DriveRootOfACanonicalFolder) {
  // DriveRoot returns "X:\" for a drive folder and an empty text for a POSIX folder or an empty
  // input.
  EXPECT_EQ(WindowsPath::DriveRoot("C:\\Games\\Vantor"), "C:\\");
  EXPECT_EQ(WindowsPath::DriveRoot("C:\\"), "C:\\");
  EXPECT_EQ(WindowsPath::DriveRoot("/tmp/games"), "");
  EXPECT_EQ(WindowsPath::DriveRoot(""), "");
}

TEST(WindowsPath, RootedAndFullyQualifiedPaths) {
  // A drive letter alone or followed by a relative name is rooted but not fully qualified, and so
  // is a single leading separator. Two leading separators of either kind are both. A ':' later in
  // the text makes no drive.
  const struct {
    std::string path;
    bool rooted, qualified;
  } cases[] = {
      {"C:\\Games", true, true},
      {"c:/Games", true, true},
      {"C:", true, false},
      {"C:Games", true, false},
      {"\\Games", true, false},
      {"/Games", true, false},
      {"\\\\server\\share", true, true},
      {"//server/share", true, true},
      {"\\/x", true, true},
      {"Games", false, false},
      {"Games\\C:", false, false},
      {"", false, false},
      {"x", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WindowsPath::IsRooted(c.path), c.rooted);
    EXPECT_EQ(WindowsPath::IsFullyQualified(c.path), c.qualified);
  }
  EXPECT_TRUE(WindowsPath::IsSeparator('\\'));
  EXPECT_TRUE(WindowsPath::IsSeparator('/'));
  EXPECT_FALSE(WindowsPath::IsSeparator(':'));
}

TEST(WindowsPath, JoinAndSeparatorsAndNamesComparedWithoutCase) {
  const struct {
    std::string folder, name, joined;
  } joins[] = {
      {"C:\\Games", "a.txt", "C:\\Games\\a.txt"},
      {"C:\\Games\\", "a.txt", "C:\\Games\\a.txt"},
      {"C:/Games/", "a.txt", "C:/Games/a.txt"},
      {"", "a.txt", "\\a.txt"},
  };
  for (const auto& c : joins) EXPECT_EQ(WindowsPath::Join(c.folder, c.name), c.joined) << c.folder;

  // Each '/' becomes '\' one for one, so the doubled separator stays doubled.
  EXPECT_EQ(WindowsPath::WithBackslashes("a/b\\c//d"), "a\\b\\c\\\\d");
  // CompareKey upper-cases only ASCII letters and turns separators into backslashes. SameName
  // compares those keys, so a final dot still makes a different name.
  EXPECT_EQ(WindowsPath::CompareKey("c:/Games/Vantör"), "C:\\GAMES\\VANTöR") << "ASCII only";
  EXPECT_TRUE(WindowsPath::SameName("C:\\Games\\A.TXT", "c:/games/a.txt"));
  EXPECT_FALSE(WindowsPath::SameName("C:\\Games\\a.txt", "C:\\Games\\a.txt."));
}

TEST(WindowsPath, InsideMeansStrictlyBelowTheFolder) {
  const struct {
    // IsInside needs a separator after the folder and at least one character after that. Case and
    // separator kind are ignored, a bare prefix such as "Vantor2" does not count, and an empty
    // folder holds nothing.
    std::string path, folder;
    bool inside;
  } cases[] = {
      {"C:\\Games\\Vantor\\a.pak", "C:\\Games\\Vantor", true},
      {"c:\\games\\vantor\\a.pak", "C:\\Games\\Vantor", true},
      {"C:\\Games\\Vantor/a.pak", "C:\\Games\\Vantor", true},
      {"C:\\Games\\Vantor\\a\\b", "C:\\Games\\Vantor\\", true},
      {"C:\\Games\\Vantor", "C:\\Games\\Vantor", false},
      {"C:\\Games\\Vantor\\", "C:\\Games\\Vantor", false},
      {"C:\\Games\\VantorX\\a", "C:\\Games\\Vantor", false},
      {"C:\\Games\\Vantor2", "C:\\Games\\Vantor", false},
      {"D:\\Games\\Vantor\\a", "C:\\Games\\Vantor", false},
      {"C:\\a", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowsPath::IsInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}
