/*
 * Runs FileOps against real files in a TempDir, handing it every path with backslashes as the
 * installer builds them. Setup and checks mostly go through std::filesystem and temp.File with '/'
 * paths, so what FileOps reports is compared with a second view of the disk. WrittenFile is
 * followed from Create through Write to CloseAs or Close. This covers an existing target, a name
 * with "..", a forward slash, and a target whose folder is missing, where the bytes must stay
 * under the first name.
 */
#include "Os/FileOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The installer builds its paths with backslashes on every platform.
class FileOpsTest : public ::testing::Test {
 protected:
  // The join uses a backslash, so every path handed to FileOps has the installer's separator.
  // temp.File gives the same place with '/' for checks made outside FileOps.
  std::string Path(const std::string &relative) const { return temp.Path() + "\\" + relative; }
  TempDir temp;
};

// Sorting by name keeps the comparisons independent of the order in which ListDirectory returns
// entries.
std::vector<FileOps::DirEntry> Sorted(std::vector<FileOps::DirEntry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const FileOps::DirEntry &a, const FileOps::DirEntry &b) { return a.name < b.name; });
  return entries;
}

}  // namespace

// On Windows the text comes back unchanged. Elsewhere each backslash becomes a slash and existing
// slashes stay, so \tmp\Games\a/b gives /tmp/Games/a/b.
TEST(FileOpsPath, NativePathTakesBackslashAsSeparator) {
#ifdef _WIN32
  EXPECT_EQ(FileOps::NativePath("C:\\Games\\a/b"), "C:\\Games\\a/b");
#else
  EXPECT_EQ(FileOps::NativePath("\\tmp\\Games\\a/b"), "/tmp/Games/a/b");
#endif
}

TEST_F(FileOpsTest, ExistenceTellsFilesFromDirectories) {
  temp.Write("dir/file.txt", "x");
  struct Case {
    std::string path;
    bool file, directory, any;
  } cases[] = {
      {Path("dir\\file.txt"), true, false, true},
      {Path("dir"), false, true, true},
      {Path("dir\\"), false, true, true},
      {Path("dir\\missing.txt"), false, false, false},
      {Path("missing\\file.txt"), false, false, false},
      {"", false, false, false},
  };
  // A trailing backslash still names the directory. The empty path is neither a file nor a
  // directory.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileOps::FileExists(c.path), c.file);
    EXPECT_EQ(FileOps::DirectoryExists(c.path), c.directory);
    EXPECT_EQ(FileOps::PathExists(c.path), c.any);
  }
}

TEST_F(FileOpsTest, MakeDirectoryCreatesOneLevelOnly) {
  EXPECT_TRUE(FileOps::MakeDirectory(Path("a")));
  EXPECT_TRUE(fs::is_directory(temp.File("a")));
  // MakeDirectory fails on an existing directory and on a missing parent, creating nothing in that
  // case. a\b succeeds once a exists.
  EXPECT_FALSE(FileOps::MakeDirectory(Path("a"))) << "exists already";
  EXPECT_FALSE(FileOps::MakeDirectory(Path("x\\y"))) << "parent missing";
  EXPECT_FALSE(fs::exists(temp.File("x")));
  EXPECT_TRUE(FileOps::MakeDirectory(Path("a\\b")));
  EXPECT_TRUE(fs::is_directory(temp.File("a/b")));
}

TEST_F(FileOpsTest, RemoveEmptyDirectoryRemovesOnlyEmptyOnes) {
  temp.Write("full/file.txt", "x");
  fs::create_directories(temp.File("empty"));
  // A directory with content is refused and left intact. A second removal of the empty one fails
  // because it is gone, and a file path is refused as well.
  EXPECT_FALSE(FileOps::RemoveEmptyDirectory(Path("full")));
  EXPECT_TRUE(fs::exists(temp.File("full/file.txt")));
  EXPECT_TRUE(FileOps::RemoveEmptyDirectory(Path("empty")));
  EXPECT_FALSE(fs::exists(temp.File("empty")));
  EXPECT_FALSE(FileOps::RemoveEmptyDirectory(Path("empty")));
  EXPECT_FALSE(FileOps::RemoveEmptyDirectory(Path("full\\file.txt"))) << "a file is no directory";
  EXPECT_TRUE(fs::exists(temp.File("full/file.txt")));
}

TEST_F(FileOpsTest, RemoveFileLeavesDirectoriesAlone) {
  temp.Write("file.txt", "x");
  fs::create_directories(temp.File("dir"));
  // RemoveFile fails on a directory and on a missing file, and removes neither.
  EXPECT_FALSE(FileOps::RemoveFile(Path("dir")));
  EXPECT_TRUE(fs::is_directory(temp.File("dir")));
  EXPECT_FALSE(FileOps::RemoveFile(Path("missing.txt")));
  EXPECT_TRUE(FileOps::RemoveFile(Path("file.txt")));
  EXPECT_FALSE(fs::exists(temp.File("file.txt")));
}

TEST_F(FileOpsTest, ReadOnlyFileIsRemovedAfterMakeWritable) {
  temp.Write("sub/locked.txt", "x");
  // All write bits are cleared. Only on Windows does that alone make RemoveFile fail, so that
  // check is made only there.
  fs::permissions(temp.File("sub/locked.txt"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
#ifdef _WIN32
  EXPECT_FALSE(FileOps::RemoveFile(Path("sub\\locked.txt"))) << "read-only blocks deletion";
#endif
  // MakeWritable restores the owner write bit. It also succeeds when nothing needs changing, but
  // fails once the file is gone.
  EXPECT_TRUE(FileOps::MakeWritable(Path("sub\\locked.txt")));
  EXPECT_NE(fs::status(temp.File("sub/locked.txt")).permissions() & fs::perms::owner_write,
            fs::perms::none);
  EXPECT_TRUE(FileOps::MakeWritable(Path("sub\\locked.txt"))) << "already writable";
  EXPECT_TRUE(FileOps::RemoveFile(Path("sub\\locked.txt")));
  EXPECT_FALSE(FileOps::PathExists(Path("sub\\locked.txt")));
  EXPECT_FALSE(FileOps::MakeWritable(Path("sub\\locked.txt")));
}

TEST_F(FileOpsTest, ListDirectoryGivesEntriesWithoutDotNames) {
  temp.Write("d/a.txt", "1");
  temp.Write("d/sub/inner.txt", "2");
  fs::create_directories(temp.File("d/empty"));
  // With and without a trailing separator, exactly the three direct entries come back. There is no
  // dot entry, and inner.txt stays inside sub.
  for (std::string dir : {Path("d"), Path("d\\")}) {
    SCOPED_TRACE(dir);
    // The vector starts with a stale entry, which shows ListDirectory replaces its contents
    // instead of appending to them.
    std::vector<FileOps::DirEntry> entries{{"stale", false}};
    ASSERT_TRUE(FileOps::ListDirectory(dir, entries));
    auto sorted = Sorted(entries);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].name, "a.txt");
    EXPECT_FALSE(sorted[0].isDirectory);
    EXPECT_EQ(sorted[1].name, "empty");
    EXPECT_TRUE(sorted[1].isDirectory);
    EXPECT_EQ(sorted[2].name, "sub");
    EXPECT_TRUE(sorted[2].isDirectory);
  }
  std::vector<FileOps::DirEntry> entries;
  // An empty directory lists successfully as no entries, while a missing one fails.
  EXPECT_TRUE(FileOps::ListDirectory(Path("d\\empty"), entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(FileOps::ListDirectory(Path("missing"), entries));
}

TEST_F(FileOpsTest, CurrentDirectoryFollowsChangeDirectory) {
  std::string before = FileOps::CurrentDirectory();
  ASSERT_FALSE(before.empty());
  fs::create_directories(temp.File("here"));
  ASSERT_TRUE(FileOps::ChangeDirectory(Path("here")));
  std::string now = FileOps::CurrentDirectory();
  // The original directory is restored straight away, so the remaining checks and later tests run
  // from where they started. fs::equivalent compares the two places whatever their spelling.
  EXPECT_TRUE(FileOps::ChangeDirectory(before));
  EXPECT_TRUE(fs::equivalent(now, temp.File("here"))) << now;
  // A failed change leaves the current directory where it was.
  EXPECT_FALSE(FileOps::ChangeDirectory(Path("missing")));
  EXPECT_EQ(FileOps::CurrentDirectory(), before);
}

// What the installer reads is found as Windows finds it: a script's
// "Redist\EULA.txt" is a package's "redist/eula.txt" on every platform.
TEST_F(FileOpsTest, FindIgnoringCaseFindsTheNameAsStored) {
  temp.Write("redist/eula.txt", "x");
  temp.Write("Data/Sub/Level.PAK", "y");
  struct Case {
    std::string asked;
    std::string found;  // relative to the folder; "-" for none
  } cases[] = {
      {"redist\\eula.txt", "redist/eula.txt"},
      {"Redist\\EULA.txt", "redist/eula.txt"},
      {"DATA\\sub\\level.pak", "Data/Sub/Level.PAK"},
      {"data\\SUB", "Data/Sub"},
      {"Redist\\missing.txt", "-"},
      {"nothere\\eula.txt", "-"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.asked);
    const std::string found = FileOps::FindIgnoringCase(Path(c.asked));
    // "-" marks a name that must not be found, and FindIgnoringCase then returns an empty string.
    // A missing folder part, as with nothere, fails the same way as a missing file.
    if (c.found == "-") {
      EXPECT_EQ(found, "");
    } else {
      ASSERT_FALSE(found.empty());
      EXPECT_TRUE(FileOps::PathExists(found));
#ifndef _WIN32  // on Windows the name asked for is the name found
      // Off Windows the result must use the stored spelling, so DATA\sub\level.pak resolves to
      // Data/Sub/Level.PAK. lexically_normal removes differences in separators and dot parts.
      EXPECT_EQ(fs::path(FileOps::NativePath(found)).lexically_normal(),
                fs::path(FileOps::NativePath(temp.Path() + "/" + c.found)).lexically_normal());
#endif
    }
  }
}

// The copy writes each file under a name of its own and closes it under its
// final name once whole: the bytes arrive whole, whatever stood there before,
// and nothing is left under the first name.
TEST_F(FileOpsTest, WrittenFileIsClosedUnderItsFinalNameWhole) {
  // The existing file is longer than the nine new bytes, so a replace that kept old content would
  // show as a leftover tail.
  temp.Write("Data/old.dat", "the earlier version, longer than the new one");
  temp.Write("Data/sub/keep.txt", "");
  struct Case {
    std::string target;  // relative to the folder
    std::string stored;  // where the bytes must be found, "/" separated
  } cases[] = {
      {"Data\\new.dat", "Data/new.dat"},
      {"Data\\old.dat", "Data/old.dat"},  // replaces an existing file
      {"Data\\Gr\xC3\xB6\xC3\x9F"
       "e.dat",
       "Data/Gr\xC3\xB6\xC3\x9F"
       "e.dat"},                                         // any language
      {"Data\\sub\\..\\dotted.dat", "Data/dotted.dat"},  // ".." is resolved, not a name
      {"Data/slashed.dat", "Data/slashed.dat"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.target);
    // Every round reuses the same first name, which works only because the previous CloseAs moved
    // the file away.
    const std::string first = Path("Data\\piece.setup-new");
    FileOps::WrittenFile out;
    ASSERT_TRUE(out.Create(first));
    EXPECT_TRUE(out.IsOpen());
    EXPECT_TRUE(out.Write("new ", 4));
    EXPECT_TRUE(out.Write("bytes", 5));
    // CloseAs closes the file and gives it the target name. It replaces an existing file, resolves
    // .. and accepts a forward slash as a separator.
    EXPECT_TRUE(out.CloseAs(Path(c.target)));
    EXPECT_FALSE(out.IsOpen());
    std::string bytes;
    ASSERT_TRUE(FileOps::ReadWholeFile(Path(c.stored), bytes));
    EXPECT_EQ(bytes, "new bytes");
    EXPECT_FALSE(FileOps::PathExists(first)) << "nothing left under the first name";
  }
}

TEST_F(FileOpsTest, WrittenFileThatCannotTakeItsNameStaysUnderItsOwn) {
  const std::string first = Path("piece.setup-new");
  FileOps::WrittenFile out;
  ASSERT_TRUE(out.Create(first));
  EXPECT_TRUE(out.Write("abc", 3));
  // The target folder is missing, so CloseAs fails. The file is still closed, and its bytes stay
  // under the first name.
  EXPECT_FALSE(out.CloseAs(Path("missing\\folder\\final.dat")));
  EXPECT_FALSE(out.IsOpen()) << "closed all the same";
  std::string bytes;
  ASSERT_TRUE(FileOps::ReadWholeFile(first, bytes)) << "left for the roll-back to remove";
  EXPECT_EQ(bytes, "abc");
  EXPECT_TRUE(FileOps::RemoveFile(first)) << "and not held open";
}

TEST_F(FileOpsTest, WrittenFileTruncatesAndCanCloseWithoutRename) {
  temp.Write("same.dat", "a much longer earlier content");
  FileOps::WrittenFile out;
  // Create on an existing file truncates it, so the shorter write leaves no old tail. Close keeps
  // the file under the name it was created with.
  ASSERT_TRUE(out.Create(Path("same.dat")));
  EXPECT_TRUE(out.Write("short", 5));
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(temp.Read("same.dat"), "short");
  // A failed Create leaves the object closed.
  EXPECT_FALSE(out.Create(Path("no\\such\\folder\\x.dat")));
  EXPECT_FALSE(out.IsOpen());
}
