/*
 * Tests the file streams built on the file buffers. QIFStream.Open picks a source by the range
 * asked: an error buffer for a missing file, the paged loader when the range covers the whole
 * file, otherwise a sub-range over it. Reads, seeks, copies and source swaps then move a position
 * over that shared source. QOFStream gathers output in a 65536-byte buffer and writes it through
 * the installed file server when it is full, on seeks out of it, on Close and at destruction,
 * keeping its first error. The last tests cover error-code mapping and the free file functions.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#endif

#include "FileTestSupport.h"
#include "QStream/QFileStream.h"
#include "support/TempDir.h"

namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  // Each test gets a fresh file of 20000 position-dependent bytes in a temporary directory.
  void SetUp() override {
    bytes = PatternBytes(20000);
    path = dir.Write("data.bin", bytes);
  }
  TempDir dir;
  std::string bytes;
  std::string path;
};

TEST_F(FileStreamTest, OpenOfAMissingFileFails) {
  QIFStream in;
  // A missing file leaves an error buffer as the source, so reads give -1 or 0 bytes.
  in.Open(dir.File("missing.bin").c_str());
  EXPECT_TRUE(in.Fail());
  EXPECT_EQ(in.Get(), -1);
  EXPECT_EQ(in.GetTotalSize(), 0u);
  EXPECT_NE(dynamic_cast<FileBufferError*>(in.Source()), nullptr);
  char buf[8];
  EXPECT_EQ(in.Read(buf, 8), 0);
}

TEST_F(FileStreamTest, OpenOfASubRange) {
  QIFStream in;
  in.Open(path.c_str(), 100, 50);
  EXPECT_FALSE(in.Fail());
  EXPECT_EQ(in.GetTotalSize(), 50u);
  // Get returns bytes as unsigned values, keeping -1 for the end, so the expected byte is cast to
  // unsigned char.
  EXPECT_EQ(in.Get(), static_cast<unsigned char>(bytes[100]));
  in.SeekG(0u);
  std::string out(60, '\0');
  // Asking for 60 bytes of a 50-byte range returns 50 and, being short, sets both end and fail.
  EXPECT_EQ(in.Read(&out[0], 60), 50);
  EXPECT_EQ(out.substr(0, 50), bytes.substr(100, 50));
  EXPECT_TRUE(in.Eof());
  EXPECT_TRUE(in.Fail());
  // A later seek back inside the range reads again from its start.
  in.SeekG(-50, 2);
  EXPECT_EQ(in.TellG(), 0u);
  EXPECT_EQ(in.Get(), static_cast<unsigned char>(bytes[100]));
}

TEST_F(FileStreamTest, WholeFileOpensReadThePagedBufferDirectly) {
  // 0xFFFFFFFE and any size reaching the file's end take the whole file, so the paged loader is
  // used directly and the total is the file size.
  for (uint32_t size : {0xFFFFFFFEu, 20000u, 25000u}) {
    SCOPED_TRACE(size);
    QIFStream in;
    in.Open(path.c_str(), 0, size);
    EXPECT_NE(dynamic_cast<FileBufferLoading*>(in.Source()), nullptr);
    EXPECT_EQ(in.GetTotalSize(), 20000u);
  }
  QIFStream in;
  // One byte short of the whole file needs a sub-range.
  in.Open(path.c_str(), 0, 19999);
  EXPECT_NE(dynamic_cast<FileBufferSub*>(in.Source()), nullptr);
  // An offset past the end gives an empty stream that is not failed.
  in.Open(path.c_str(), 30000, 10);
  EXPECT_EQ(in.GetTotalSize(), 0u);
  EXPECT_FALSE(in.Fail());
  EXPECT_EQ(in.Get(), -1);
}

TEST_F(FileStreamTest, ReadsAndSeeksAcrossPages) {
  QIFStream in;
  in.Open(path.c_str());
  std::string out(20000, '\0');
  // Reading exactly the bytes present is not short, so fail stays clear; only the next Get meets
  // the end.
  EXPECT_EQ(in.Read(&out[0], 20000), 20000);
  EXPECT_EQ(out, bytes);
  EXPECT_FALSE(in.Fail());
  EXPECT_EQ(in.Get(), -1);
  EXPECT_TRUE(in.Eof());
  in.SeekG(8191u);  // outside the last page: the flags clear
  EXPECT_FALSE(in.Eof());
  // Bytes 8191 and 8192 lie on either side of the first page boundary.
  EXPECT_EQ(in.Get(), static_cast<unsigned char>(bytes[8191]));
  EXPECT_EQ(in.Get(), static_cast<unsigned char>(bytes[8192]));
  EXPECT_EQ(in.TellG(), 8193u);
  in.Close();
  // Close drops the source, after which the stream behaves as empty.
  EXPECT_EQ(in.Source(), nullptr);
  EXPECT_EQ(in.GetTotalSize(), 0u);
  EXPECT_EQ(in.Get(), -1);
}

TEST_F(FileStreamTest, CopiesMoveIndependentlyOverTheSameBytes) {
  QIFStream in;
  in.Open(path.c_str());
  in.SeekG(10u);
  in.Get();
  // The copy shares the source buffer but keeps its own position, so moving the original later
  // leaves the copy at byte 12.
  QIStreamDataSource copy(in);
  EXPECT_EQ(copy.Source(), in.Source());
  EXPECT_EQ(copy.TellG(), 11u);
  EXPECT_EQ(copy.Get(), static_cast<unsigned char>(bytes[11]));
  EXPECT_EQ(in.TellG(), 11u);
  in.SeekG(15000u);
  EXPECT_EQ(copy.Get(), static_cast<unsigned char>(bytes[12]));
  EXPECT_EQ(in.Get(), static_cast<unsigned char>(bytes[15000]));
}

TEST_F(FileStreamTest, SetSourceKeepsThePosition) {
  const std::string other = PatternBytes(100, 7);
  QIStreamDataSource s;
  EXPECT_EQ(s.Get(), -1);  // no source yet: the end
  // SetSource keeps the position: after byte 40 of the first source, the next Get reads byte 41 of
  // the second.
  s.SetSource(RefPtr<IFileBuffer>(new FileBufferFromMemory(bytes.data(), 100)));
  s.SeekG(40u);
  s.Get();
  s.SetSource(RefPtr<IFileBuffer>(new FileBufferFromMemory(other.data(), 100)));
  EXPECT_EQ(s.TellG(), 41u);
  EXPECT_EQ(s.Get(), static_cast<unsigned char>(other[41]));
}

TEST_F(FileStreamTest, ABufferKeepsTheServerThatOpenedItsHandle) {
  QIFStream early;
  // This stream opens its handle before the recording server is installed.
  early.Open(path.c_str());
  RecordingFileServer server;
  QIFStream in;
  in.Open(path.c_str());
  in.SeekG(5000u);
  in.Get();
  // The seek to 5000 in the second stream costs one recorded page read.
  ASSERT_EQ(server.pages.size(), 1u);
  // The early stream reads through the server that opened its handle, so the record does not grow.
  early.Get();
  EXPECT_EQ(server.pages.size(), 1u) << "read through the server that opened it";
}

TEST_F(FileStreamTest, LargeWriteLeavesInBufferSizedPieces) {
  const std::string data = PatternBytes(100000, 3);
  const std::string out = dir.File("out.bin");
  RecordingFileServer server;
  {
    QOFStream s(out.c_str());
    // The first 65536 bytes fill the buffer and go out at once; the other 100000 - 65536 = 34464
    // wait until Close.
    EXPECT_EQ(s.Write(data.data(), 100000), 100000u);
    EXPECT_EQ(server.writes, (std::vector<uint32_t>{65536}));
    s.Close();
    EXPECT_EQ(server.writes, (std::vector<uint32_t>{65536, 34464}));
    EXPECT_FALSE(s.Fail());
  }
  // After the explicit Close, the destructor's close writes nothing.
  EXPECT_EQ(server.writes.size(), 2u) << "closing twice writes nothing more";
  EXPECT_EQ(dir.Read("out.bin"), data);
}

TEST_F(FileStreamTest, DestructorFlushesAndCloses) {
  const std::string out = dir.File("d.txt");
  {
    QOFStream s(out.c_str());
    // Nothing closes the stream explicitly, so the destructor must write the buffered text.
    s.WriteText("written at destruction");
  }
  EXPECT_EQ(dir.Read("d.txt"), "written at destruction");
}

TEST_F(FileStreamTest, SeekPBackPatchesInsideAndOutsideTheBuffer) {
  const std::string out = dir.File("patch.bin");
  {
    QOFStream s(out.c_str());
    s.Write(bytes.data(), 100);
    // All 100 bytes are still buffered, so the seek back patches them there before anything is
    // written.
    s.SeekP(10u);
    s.Write("ABCDE", 5);
    EXPECT_EQ(s.TellP(), 15u);
    s.Close();
  }
  std::string expected = bytes.substr(0, 100);
  expected.replace(10, 5, "ABCDE");
  EXPECT_EQ(dir.Read("patch.bin"), expected);

  // 70000 bytes: the first 65536 are out when SeekP goes back into them.
  RecordingFileServer server;
  const std::string data = PatternBytes(70000, 5);
  {
    QOFStream s(out.c_str());
    s.Write(data.data(), 70000);
    // Seeking back first writes the 70000 - 65536 = 4464 buffered bytes; 'X' goes out as a
    // one-byte write when the seek to the end flushes it, and '!' as the last one-byte write at
    // destruction.
    s.SeekP(10u);
    s.Put('X');
    s.SeekP(0, 2);  // total is the end
    EXPECT_EQ(s.TellP(), 70000u);
    s.Put('!');
  }
  expected = data + "!";
  expected[10] = 'X';
  EXPECT_EQ(dir.Read("patch.bin"), expected);
  EXPECT_EQ(server.writes, (std::vector<uint32_t>{65536, 4464, 1, 1}));
}

TEST_F(FileStreamTest, ForwardSlashPathIsWrittenWithBackslashes) {
  RecordingFileServer server;
  // The path is made all forward slashes so the conversion has something to change.
  std::string forward = dir.Path() + "/fwd.txt";
  for (char& c : forward)
    if (c == '\\') c = '/';
  {
    QOFStream s(forward.c_str());
    s.WriteText("slashes");
    EXPECT_FALSE(s.Fail());
  }
  ASSERT_EQ(server.openedForWrite.size(), 1u);
  const std::string& opened = server.openedForWrite[0];
  EXPECT_EQ(opened.find('/'), std::string::npos);
  // The server is asked to open the backslash form, and the same path is released on close.
  EXPECT_EQ(opened, ToBackslashes(forward.c_str()).Str());
  EXPECT_EQ(server.released, server.openedForWrite);
  // The backslash path names the same file as the forward-slash one.
  EXPECT_EQ(dir.Read("fwd.txt"), "slashes");
  EXPECT_TRUE(FileExists(opened.c_str()));
}

TEST_F(FileStreamTest, MissingDirectoryFailsWithTheMappedCode) {
  QOFStream s(dir.File("no-such-dir/out.txt").c_str());
  // The missing directory gives the path-not-found code, which the stream maps to the unknown
  // stream error.
  EXPECT_EQ(GFileServer()->LastError(), OsError::kPathNotFound);
  EXPECT_TRUE(s.Fail());
  EXPECT_EQ(s.GetError(), LSUnknownError);
  // With no file open, writes are dropped and Close leaves fail set.
  s.WriteText("dropped");
  s.Close();
  EXPECT_TRUE(s.Fail());
  EXPECT_EQ(GFileServer()->OpenForRead(dir.File("missing.txt").c_str()), kInvalidFileHandle);
  EXPECT_EQ(GFileServer()->LastError(), OsError::kFileNotFound);
}

TEST_F(FileStreamTest, WriteFailureRecordsTheErrorAndDropsLaterData) {
  RecordingFileServer server;
  // Each write reports half its bytes as written, which the stream takes as a failure.
  server.failWrites = true;
  server.fakeError = OsError::kHandleDiskFull;
  QOFStream s(dir.File("full.bin").c_str());
  const std::string data = PatternBytes(70000);
  s.Write(data.data(), 70000);
  EXPECT_TRUE(s.Fail());
  EXPECT_EQ(s.GetError(), LSDiskFull);
  // A later, different error code must not replace the first one recorded.
  server.fakeError = OsError::kAccessDenied;
  s.Write(data.data(), 70000);
  s.Close();
  EXPECT_EQ(server.writes, (std::vector<uint32_t>{65536})) << "nothing is written after a failure";
  EXPECT_EQ(s.GetError(), LSDiskFull) << "the first error is kept";
  EXPECT_TRUE(s.Fail());
}

TEST_F(FileStreamTest, OpenForAppendWritesAtTheEnd) {
  dir.Write("log.txt", "abc");
  QOFStream s(dir.File("other.txt").c_str());
  // OpenForAppend moves the stream to another file; the file opened by the constructor stays
  // empty.
  s.OpenForAppend(dir.File("log.txt").c_str());
  EXPECT_FALSE(s.Fail());
  // TellP counts from the append point, so it starts at 0 although the file holds 3 bytes.
  EXPECT_EQ(s.TellP(), 0u);
  s.WriteText("def");
  s.Close();
  EXPECT_EQ(dir.Read("log.txt"), "abcdef");
  EXPECT_EQ(dir.Read("other.txt"), "");
}

TEST(ErrorMappingTest, OperatingSystemErrorsMapToStreamCodes) {
  // Access, disk and missing-file codes map to their stream errors; the other listed codes, such
  // as 3, 112 and 0, give LSUnknownError.
  const std::pair<uint32_t, LSError> cases[] = {
      {2, LSNoSuchFile},    {5, LSAccessDenied},  {19, LSAccessDenied}, {32, LSAccessDenied},
      {33, LSAccessDenied}, {65, LSAccessDenied}, {23, LSDiskError},    {29, LSDiskError},
      {30, LSDiskError},    {39, LSDiskFull},     {3, LSUnknownError},  {112, LSUnknownError},
      {0, LSUnknownError},
  };
  for (const auto& c : cases) EXPECT_EQ(LSErrorFromOsError(c.first), c.second) << c.first;
}

#ifndef _WIN32
TEST(ErrorMappingTest, ErrnoValuesStandForTheirWindowsNumbers) {
  // Off Windows, errno values are turned into the numeric codes used above before mapping; 0 stays
  // 0.
  const std::pair<int, uint32_t> cases[] = {
      {ENOENT, 2},  {ENOTDIR, 3}, {EACCES, 5}, {EPERM, 5}, {EROFS, 19},
      {ENOSPC, 39}, {EBUSY, 32},  {EIO, 30},   {0, 0},     {EDOM, 31},
  };
  for (const auto& c : cases) EXPECT_EQ(OsFile::FromErrno(c.first), c.second) << c.first;
}
#endif

TEST_F(FileStreamTest, CopyFileContents) {
  const std::string copy = dir.File("copy.bin");
  GFileServer()->CopyFileContents(path.c_str(), copy.c_str());
  EXPECT_EQ(dir.Read("copy.bin"), bytes);

  // The same path in another case: nothing happens (on Windows it is the same
  // file, which a copy would truncate).
  const std::string upper = dir.File("DATA.BIN");
  // Source and target differ only in case, so nothing is copied and the source keeps its bytes.
  GFileServer()->CopyFileContents(path.c_str(), upper.c_str());
  EXPECT_EQ(dir.Read("data.bin"), bytes);
#ifndef _WIN32
  EXPECT_FALSE(FileExists(upper.c_str()));
#endif

  const std::string empty = dir.File("empty.bin");
  // A missing source still creates the target, empty.
  GFileServer()->CopyFileContents(dir.File("missing").c_str(), empty.c_str());
  EXPECT_TRUE(FileExists(empty.c_str()));
  EXPECT_EQ(FileSize(empty.c_str()), 0u);
}

TEST_F(FileStreamTest, FileFunctions) {
  EXPECT_EQ(FileSize(path.c_str()), 20000u);
  EXPECT_TRUE(FileExists(path.c_str()));
  EXPECT_FALSE(FileExists(dir.File("missing").c_str()));
  // FileExists is false for a directory.
  EXPECT_FALSE(FileExists(dir.Path().c_str())) << "a directory is not a file";
  EXPECT_EQ(FileSize(dir.File("missing").c_str()), 0u);
  EXPECT_EQ(FileTimestamp(dir.File("missing").c_str()), 0u);
  // Every forward slash becomes a backslash, a trailing one included; an empty path stays empty.
  EXPECT_EQ(ToBackslashes("a/b\\c/"), "a\\b\\c\\");
  EXPECT_EQ(ToBackslashes(""), "");
}

TEST_F(FileStreamTest, DeleteFileClearsReadOnly) {
  const std::string ro = dir.Write("ro.txt", "locked");
  // S_IREAD leaves the file read-only; the delete below still succeeds.
  ASSERT_EQ(chmod(ro.c_str(), S_IREAD), 0);
  RecordingFileServer server;
  EXPECT_TRUE(DeleteFile(ro.c_str()));
  // Before deleting, the path is released through the file server.
  EXPECT_EQ(server.released, (std::vector<std::string>{ro}));
  EXPECT_FALSE(FileExists(ro.c_str()));
  // Deleting an absent file fails, while DeleteFileIfExists counts that as success.
  EXPECT_FALSE(DeleteFile(ro.c_str()));
  EXPECT_TRUE(DeleteFileIfExists(ro.c_str()));
  const std::string other = dir.Write("other.txt", "x");
  EXPECT_TRUE(DeleteFileIfExists(other.c_str()));
  EXPECT_FALSE(FileExists(other.c_str()));
}

}  // namespace
