// The file layer's link guards against the real system (run under wine64):
// folders checked on their own handle and held in place, files created new.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Os/FileOps.h"
#include "support/TempDir.h"

namespace {

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
// Defined here only when the Windows headers in use do not already provide this flag, so the link
// helper below builds either way.
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

// Each test gets a fresh temporary tree: "inside/real/file.dat" is the area the file layer works
// in, and "outside/target.dat" is what the links point at.
class Win32LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp.Write("inside/real/file.dat", "inside bytes");
    // Keeps the full path that Write returns, so tests can reach the outside file by name without
    // going through "inside".
    outsideFile = temp.Write("outside/target.dat", "outside bytes");
  }
  // Builds backslash paths below "inside"; a name such as "real\\file.dat" can reach several
  // levels deep.
  std::string In(const std::string& name) const { return temp.Path() + "\\inside\\" + name; }
  // A symbolic link made through the system; false where it makes none
  // (Wine 8 reports success and makes nothing).
  bool MakeLink(const std::string& name, const std::string& target, bool folder) {
    // The unprivileged flag lets systems that allow it make the link without elevated rights;
    // directory links also need the directory flag.
    const DWORD flags =
        (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // Checks that the link path itself exists afterwards, so a success report that made nothing
    // leads to a skip rather than a failure.
    return CreateSymbolicLinkA(In(name).c_str(), target.c_str(), flags) != 0 &&
           GetFileAttributesA(In(name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  TempDir temp;
  std::string outsideFile;
};

}  // namespace

// Hold reports the kind of each level it is given, and only folders end up held: a file, a missing
// name (even one under a missing parent) and a link are not.
TEST_F(Win32LinkTest, HoldTellsEachLevelOnItsOwnHandle) {
  FileOps::HeldFolders held;
  EXPECT_EQ(held.Hold(In("real")), FileOps::LevelKind::Folder);
  EXPECT_EQ(held.Hold(In("real\\file.dat")), FileOps::LevelKind::Other);
  EXPECT_EQ(held.Hold(In("missing")), FileOps::LevelKind::Missing);
  EXPECT_EQ(held.Hold(In("missing\\deeper")), FileOps::LevelKind::Missing);
  EXPECT_EQ(held.Count(), 1u) << "only the folder is held";
  if (!MakeLink("to-folder", temp.File("outside"), true))
    GTEST_SKIP() << "no symbolic link made here (error " << GetLastError() << ")";
  EXPECT_TRUE(FileOps::IsLink(In("to-folder")));
  // The link points at a real folder outside, yet Hold reports it as a link and does not hold it,
  // so the count stays at one.
  EXPECT_EQ(held.Hold(In("to-folder")), FileOps::LevelKind::Link);
  EXPECT_EQ(held.Count(), 1u) << "a link is not held";
}

TEST_F(Win32LinkTest, AHeldFolderStaysInPlaceUntilReleased) {
  const std::string folder = In("real");
  const std::string moved = In("moved");
  FileOps::HeldFolders held;
  ASSERT_EQ(held.Hold(folder), FileOps::LevelKind::Folder);
  // The move succeeding means the hold does not pin the folder here; it is moved back at once so
  // the temporary tree stays whole.
  if (MoveFileExA(folder.c_str(), moved.c_str(), 0)) {
    MoveFileExA(moved.c_str(), folder.c_str(), 0);
    GTEST_SKIP() << "this system renames a folder held open without delete sharing (Wine 8 does)";
  }
  EXPECT_EQ(temp.Read("inside/real/file.dat"), "inside bytes");
  // Work inside it goes on: files are made and renamed there.
  FileOps::WrittenFile out;
  // The file is made under a temporary ".setup-new" name and CloseAs renames it to the final name,
  // both inside the held folder.
  ASSERT_TRUE(out.CreateNew(folder + "\\new.dat.setup-new"));
  EXPECT_TRUE(out.Write("new", 3));
  EXPECT_TRUE(out.CloseAs(folder + "\\new.dat"));
  held.ReleaseAll();
  // The folder is left at "moved"; the temporary tree is removed along with it.
  EXPECT_TRUE(MoveFileExA(folder.c_str(), moved.c_str(), 0)) << "free once released";
}

TEST_F(Win32LinkTest, NoWriteThroughALinkAtTheFinalName) {
  FileOps::WrittenFile out;
  // CreateNew only makes names that are not there yet, so an existing plain file is refused as
  // well.
  EXPECT_FALSE(out.CreateNew(In("real\\file.dat"))) << "a name that is there is not opened";
  if (!MakeLink("to-file", outsideFile, false))
    GTEST_SKIP() << "no symbolic link made here (error " << GetLastError() << ")";
  // Marking the target read-only means that a write or MakeWritable that followed the link would
  // have to change these attributes, which the check below would catch.
  SetFileAttributesA(outsideFile.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(out.CreateNew(In("to-file")));
  EXPECT_FALSE(FileOps::MakeWritable(In("to-file")));
  EXPECT_NE(GetFileAttributesA(outsideFile.c_str()) & FILE_ATTRIBUTE_READONLY, 0u)
      << "the link's target keeps its attributes";
  // Clearing the mark again means a CloseAs failure further down can come only from the link at
  // the final name, not from a read-only target.
  SetFileAttributesA(outsideFile.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(out.CreateNew(In("piece.setup-new")));
  EXPECT_TRUE(out.Write("new", 3));
  EXPECT_FALSE(out.CloseAs(In("to-file"))) << "a link is neither replaced nor followed";
  EXPECT_TRUE(FileOps::IsLink(In("to-file")));
  EXPECT_EQ(temp.Read("outside/target.dat"), "outside bytes");
}

// The folder from SetUp counts as this process's own; a file or a missing name never does.
TEST_F(Win32LinkTest, OwnFolderIsAFolderThisProcessMade) {
  EXPECT_TRUE(FileOps::IsOwnFolder(In("real")));
  EXPECT_FALSE(FileOps::IsOwnFolder(In("real\\file.dat")));
  EXPECT_FALSE(FileOps::IsOwnFolder(In("missing")));
}
