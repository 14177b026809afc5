// The file layer never writes or changes anything through a link at the
// name it is given (natively: symbolic links made here).
#include <gtest/gtest.h>

#include "Os/FileOps.h"
#include "support/TempDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder "inside" with the names the installer works on, and one
// "outside" whose content must never change through them.
class LinkGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    outsideFile = temp.Write("outside/target.dat", "outside bytes");
    temp.Write("inside/real/file.dat", "inside bytes");
    Link(temp.File("outside"), "inside/to-folder");
    Link(outsideFile, "inside/to-file");
    Link(temp.File("outside/missing.dat"), "inside/dangling");
  }
  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), temp.File(name).c_str()), 0) << name;
  }
  std::string In(const std::string& name) const { return temp.Path() + "\\inside\\" + name; }
  // What lies outside, compared before and after.
  std::string Outside() const {
    struct stat info;
    const bool extra = stat(temp.File("outside/missing.dat").c_str(), &info) == 0;
    stat(outsideFile.c_str(), &info);
    return temp.Read("outside/target.dat") + "|" + std::to_string(info.st_mode & 0777) +
           (extra ? "|a file was made through the dangling link" : "");
  }

  TempDir temp;
  std::string outsideFile;
};

}  // namespace

TEST_F(LinkGuardTest, HoldTellsEachLevelWithoutFollowingALink) {
  struct Case {
    const char* name;
    FileOps::LevelKind kind;
  } cases[] = {
      {"real", FileOps::LevelKind::Folder},
      {"to-folder", FileOps::LevelKind::Link},
      {"to-file", FileOps::LevelKind::Link},
      {"dangling", FileOps::LevelKind::Link},
      {"real\\file.dat", FileOps::LevelKind::Other},
      {"missing", FileOps::LevelKind::Missing},
      {"missing\\deeper", FileOps::LevelKind::Missing},
  };
  FileOps::HeldFolders held;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(held.Hold(In(c.name)), c.kind);
  }
  // A link above the level asked about is the caller's to judge.
  temp.Write("outside/sub/x", "");
  EXPECT_EQ(held.Hold(In("to-folder\\sub")), FileOps::LevelKind::Folder);
}

TEST_F(LinkGuardTest, NoWriteThroughALinkAtTheFinalName) {
  const std::string before = Outside();
  ASSERT_EQ(chmod(outsideFile.c_str(), 0444), 0);
  const std::string readOnly = Outside();
  for (const char* name : {"to-file", "dangling", "to-folder"}) {
    SCOPED_TRACE(name);
    FileOps::WrittenFile out;
    EXPECT_FALSE(out.CreateNew(In(name))) << "a temporary name that is a link is not opened";
    EXPECT_FALSE(FileOps::MakeWritable(In(name))) << "a link's target keeps its attributes";
    ASSERT_TRUE(out.CreateNew(In("piece.setup-new")));
    EXPECT_TRUE(out.Write("new", 3));
    EXPECT_FALSE(out.CloseAs(In(name))) << "a link is neither replaced nor followed";
    EXPECT_TRUE(FileOps::IsLink(In(name)));
    EXPECT_TRUE(FileOps::RemoveFile(In("piece.setup-new")));
  }
  EXPECT_EQ(Outside(), readOnly);
  chmod(outsideFile.c_str(), 0644);
  EXPECT_EQ(Outside(), before);
}

TEST_F(LinkGuardTest, CreateNewRefusesAnyExistingNameAndRewindEmpties) {
  FileOps::WrittenFile out;
  EXPECT_FALSE(out.CreateNew(In("real\\file.dat")));
  EXPECT_EQ(temp.Read("inside/real/file.dat"), "inside bytes");
  ASSERT_TRUE(out.CreateNew(In("real\\new.dat")));
  EXPECT_TRUE(out.Write("a first attempt, long", 21));
  EXPECT_TRUE(out.Rewind());
  EXPECT_TRUE(out.Write("second", 6));
  EXPECT_TRUE(out.CloseAs(In("real\\file.dat")));
  EXPECT_EQ(temp.Read("inside/real/file.dat"), "second");
}

TEST_F(LinkGuardTest, CreateNewBelowAFolderFollowsNoLevelOnTheWay) {
  const std::string before = Outside();
  FileOps::WrittenFile out;
  EXPECT_FALSE(out.CreateNew(In("to-folder\\new.dat"), temp.Path()));
  EXPECT_FALSE(out.CreateNew(In("real\\missing\\new.dat"), temp.Path()));
  EXPECT_FALSE(out.CreateNew(temp.File("elsewhere/new.dat"), temp.File("inside")))
      << "not below it";
  // A level swapped for a link once the file is open: the rename is made in
  // the folder that was opened, not through the link now in its place.
  ASSERT_TRUE(out.CreateNew(In("real\\new.dat.setup-new"), temp.Path()));
  EXPECT_TRUE(out.Write("new", 3));
  ASSERT_EQ(rename(temp.File("inside/real").c_str(), temp.File("inside/moved").c_str()), 0);
  Link(temp.File("outside"), "inside/real");
  EXPECT_TRUE(out.CloseAs(In("real\\new.dat")));
  EXPECT_EQ(temp.Read("inside/moved/new.dat"), "new");
  EXPECT_FALSE(FileOps::PathExists(temp.File("outside/new.dat")));
  EXPECT_EQ(Outside(), before);
}

TEST_F(LinkGuardTest, OwnFolderIsAFolderOfThisUserNotALink) {
  EXPECT_TRUE(FileOps::IsOwnFolder(In("real")));
  EXPECT_FALSE(FileOps::IsOwnFolder(In("to-folder")));
  EXPECT_FALSE(FileOps::IsOwnFolder(In("real\\file.dat")));
  EXPECT_FALSE(FileOps::IsOwnFolder(In("missing")));
  if (geteuid() == 0) {
    // Made by another user: a planted folder of the same name is not ours.
    ASSERT_EQ(chown(temp.File("inside/real").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(FileOps::IsOwnFolder(In("real")));
  }
}
#endif
