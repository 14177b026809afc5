/*
 * Exercises the buffers that hand a stream its bytes as windows. FileBufferLoading reads one
 * aligned page per fetch through the installed file server. Sub-ranges shift a source's windows
 * into their own coordinates. Memory buffers hand out bounded copies, and FileBufferLoaded reads a
 * whole range at construction. Each fetch releases the caller's current window buffer and fills a
 * StreamWindow whose start is relative to the buffer, so a window may begin before position zero.
 * The last tests check the default file server: handle checks, page reads, replacement and
 * restore, and timestamps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <sys/utime.h>
#else
#include <utime.h>
#endif

#include "Common/AppFrame.h"
#include "FileTestSupport.h"
#include "QStream/FileBuffer.h"
#include "QStream/QFileStream.h"
#include "support/TempDir.h"

namespace {

// An empty window may carry no buffer, so its data is only touched when the size is nonzero.
std::string WindowBytes(const StreamWindow& w) {
  return w.size ? std::string(w.buffer->data, w.size) : std::string();
}

class FileBufferTest : public ::testing::Test {
 protected:
  // Every test gets a fresh temporary file of 20000 position-dependent bytes: two full 8192-byte
  // pages and part of a third.
  void SetUp() override {
    bytes = PatternBytes(20000);
    path = dir.Write("data.bin", bytes);
  }
  TempDir dir;
  std::string bytes;
  std::string path;
};

TEST_F(FileBufferTest, LoadingReadsAlignedPagesOneAtATime) {
  // Installed before the buffer is opened, so the buffer's page reads go through it and are
  // recorded.
  RecordingFileServer server;
  RefPtr<IFileBuffer> file(new FileBufferLoading(path.c_str()));
  ASSERT_FALSE(file->IsError());
  EXPECT_EQ(file->GetSize(), 20000u);
  EXPECT_NE(file->GetHandle(), kNullFileHandle);
  struct Case {
    uint32_t pos;
    int64_t start;
    uint32_t size;
  };
  // A window starts at the page that holds the position: 17000 lies in the third page, which
  // starts at 2 * 8192 = 16384 and holds 20000 - 16384 = 3616 bytes. Positions at or past the end
  // keep the last page's start but get size zero.
  const Case cases[] = {
      {0, 0, 8192},         {8191, 0, 8192},   {8192, 8192, 8192},
      {17000, 16384, 3616}, {20000, 16384, 0}, {30000, 16384, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    StreamWindow w;
    // A non-null current buffer shows whether the fetch releases it.
    RefPtr<QIStreamBuffer> current(new QIStreamBuffer(1));
    file->FetchWindow(w, current, c.pos);
    EXPECT_FALSE(current) << "the previous window must be let go first";
    EXPECT_EQ(w.start, c.start);
    EXPECT_EQ(w.size, c.size);
    if (c.size) {
      EXPECT_EQ(WindowBytes(w), bytes.substr(static_cast<size_t>(c.start), c.size));
    }
  }
  // One read per page that holds data, nothing for positions past the end.
  const std::vector<RecordingFileServer::Range> expected = {
      {0, 8192, 0}, {0, 8192, 0}, {8192, 8192, 0}, {16384, 3616, 0}};
  // Positions 0 and 8191 each read page 0 again, so an earlier page is not reused; the two
  // positions past the end cause no read.
  EXPECT_EQ(server.pages, expected);
}

TEST_F(FileBufferTest, LoadingOnAMissingFileIsAnErrorWithoutBytes) {
  RefPtr<IFileBuffer> file(new FileBufferLoading(dir.File("missing.bin").c_str()));
  EXPECT_TRUE(file->IsError());
  EXPECT_EQ(file->GetSize(), 0u);
  EXPECT_EQ(file->GetHandle(), kNullFileHandle);
  // Both a zero and a later position give an empty window, since the buffer holds no bytes.
  for (uint32_t pos : {0u, 100u}) {
    StreamWindow w;
    RefPtr<QIStreamBuffer> current;
    file->FetchWindow(w, current, pos);
    EXPECT_EQ(w.size, 0u);
  }
  char buf[4];
  EXPECT_EQ(file->Read(buf, 0, 4), 0u);
}

TEST_F(FileBufferTest, LoadingHasNoDataInMemory) {
  RefPtr<IFileBuffer> file(new FileBufferLoading(path.c_str()));
  // Records the lines reported through the app frame while it lives, so the diagnostic of GetData
  // can be compared.
  CapturingAppFrame capture;
  EXPECT_EQ(file->GetData(), nullptr);
  EXPECT_EQ(capture.lines, (std::vector<std::string>{"QStream/qstream(329) : Cannot return data"}));
}

TEST_F(FileBufferTest, SubRangeWindowsStartBeforeTheRange) {
  RefPtr<IFileBuffer> file(new FileBufferLoading(path.c_str()));
  RefPtr<IFileBuffer> sub(new FileBufferSub(file, 100, 50));
  EXPECT_EQ(sub->GetSize(), 50u);
  EXPECT_FALSE(sub->IsError());
  StreamWindow w;
  RefPtr<QIStreamBuffer> current;
  // The source's first page starts 100 bytes before the range, so start is -100, and the window is
  // cut at the range's end, 100 + 50 = 150 bytes.
  sub->FetchWindow(w, current, 0);
  EXPECT_EQ(w.start, -100);
  EXPECT_EQ(w.size, 150u);  // the source's first page, cut at the end of the range
  EXPECT_EQ(w.buffer->data[100], bytes[100]);

  // A range over a page boundary: the second window is cut at the range's end.
  RefPtr<IFileBuffer> across(new FileBufferSub(file, 8000, 500));
  // The range 8000..8500 runs past the first page, so the first window is the whole page at -8000;
  // position 192 is file byte 8192, the second page's start, cut to 8500 - 8192 = 308 bytes.
  across->FetchWindow(w, current, 0);
  EXPECT_EQ(w.start, -8000);
  EXPECT_EQ(w.size, 8192u);
  across->FetchWindow(w, current, 192);
  EXPECT_EQ(w.start, 192);
  EXPECT_EQ(w.size, 308u);
  std::string out(600, '\0');
  // Read gathers the range across both windows and stops at its 500 bytes although 600 are asked.
  EXPECT_EQ(across->Read(&out[0], 0, 600), 500u);
  EXPECT_EQ(out.substr(0, 500), bytes.substr(8000, 500));
}

TEST_F(FileBufferTest, SubRangeIsCutToTheSource) {
  RefPtr<IFileBuffer> file(new FileBufferLoading(path.c_str()));
  RefPtr<FileBufferSub> beyond(new FileBufferSub(file, 30000, 10));
  // An offset past the source's end is clamped to the source size, leaving an empty range.
  EXPECT_EQ(beyond->Offset(), 20000u);
  EXPECT_EQ(beyond->GetSize(), 0u);
  RefPtr<IFileBuffer> tail(new FileBufferSub(file, 19990, 100));
  // 19990 + 100 passes the end, so the size is cut to 20000 - 19990 = 10.
  EXPECT_EQ(tail->GetSize(), 10u);
  // Sub-ranges of memory share the source's bytes.
  const char text[] = "0123456789";
  RefPtr<IFileBuffer> memory(new FileBufferFromMemory(text, 10));
  RefPtr<IFileBuffer> middle(new FileBufferSub(memory, 3, 4));
  // Over memory the sub-range's data pointer points into the caller's array.
  EXPECT_EQ(middle->GetData(), text + 3);
  std::string out(4, '\0');
  EXPECT_EQ(middle->Read(&out[0], 0, 10), 4u);
  EXPECT_EQ(out, "3456");
}

TEST(FileBufferMemoryTest, MemoryWindowsAreCopiesOfAtMost4096Bytes) {
  const std::string bytes = PatternBytes(10000);
  RefPtr<IFileBuffer> memory(new FileBufferFromMemory(bytes.data(), 10000));
  std::vector<uint32_t> sizes;
  StreamWindow w;
  // The loop advances by the size just fetched and hands the previous window's buffer back as
  // current each round.
  for (uint32_t pos = 0; pos < 10000; pos += w.size) {
    RefPtr<QIStreamBuffer> current = w.buffer;
    memory->FetchWindow(w, current, pos);
    ASSERT_GT(w.size, 0u);
    EXPECT_EQ(w.start, pos);
    // Each window is a copy, not a pointer into the caller's bytes; 10000 bytes come as 4096 +
    // 4096 + 1808.
    EXPECT_NE(w.buffer->data, bytes.data() + pos);
    EXPECT_EQ(WindowBytes(w), bytes.substr(pos, w.size));
    sizes.push_back(w.size);
  }
  EXPECT_EQ(sizes, (std::vector<uint32_t>{4096, 4096, 1808}));
  RefPtr<QIStreamBuffer> current;
  memory->FetchWindow(w, current, 10000);
  EXPECT_EQ(w.size, 0u);
}

TEST(FileBufferMemoryTest, BaseReadLoopsOverWindows) {
  const std::string bytes = PatternBytes(12000);
  RefPtr<FileBufferMemory> memory(new FileBufferMemory(12000));
  ASSERT_EQ(memory->GetSize(), 12000u);
  // Data() is writable, so the test fills the allocated block itself.
  std::memcpy(memory->Data(), bytes.data(), 12000);
  std::string out(10000, '\0');
  // From 5000 only 12000 - 5000 = 7000 bytes remain, so the base Read loop stops there.
  EXPECT_EQ(memory->Read(&out[0], 5000, 10000), 7000u);
  EXPECT_EQ(out.substr(0, 7000), bytes.substr(5000));
  EXPECT_EQ(memory->Read(&out[0], 5000, 0), 0u);
  EXPECT_EQ(memory->Read(&out[0], 12000, 10), 0u);
  EXPECT_FALSE(memory->IsError());
  RefPtr<IFileBuffer> empty(new FileBufferMemory());
  EXPECT_EQ(empty->GetSize(), 0u);
  EXPECT_EQ(empty->GetData(), nullptr);
}

TEST(FileBufferMemoryTest, ErrorBufferHasNothing) {
  RefPtr<IFileBuffer> error(new FileBufferError());
  EXPECT_TRUE(error->IsError());
  EXPECT_EQ(error->GetSize(), 0u);
  EXPECT_EQ(error->GetData(), nullptr);
  StreamWindow w;
  RefPtr<QIStreamBuffer> current;
  error->FetchWindow(w, current, 5);
  // Even for position 5 the error buffer reports an empty window at start 0.
  EXPECT_EQ(w.start, 0);
  EXPECT_EQ(w.size, 0u);
}

TEST(FileBufferMemoryTest, BufferInitReplacesTheBlock) {
  RefPtr<Buffer<char>> b(new Buffer<char>(16));
  EXPECT_EQ(b->size, 16u);
  // For a char buffer the memory reported equals the byte count.
  EXPECT_EQ(b->MemoryUsed(), 16.0);
  // Init with zero frees the block and leaves a null pointer.
  b->Init(0);
  EXPECT_EQ(b->size, 0u);
  EXPECT_EQ(b->data, nullptr);
}

TEST_F(FileBufferTest, LoadedReadsTheRangeIntoMemory) {
  struct Case {
    uint32_t offset;
    uint32_t size;
    uint32_t expected;
  };
  for (const Case& c :
       {Case{100, 50, 50}, Case{19990, 50, 10}, Case{0, 0xFFFFFFFE, 20000}, Case{30000, 10, 0}}) {
    SCOPED_TRACE(c.offset);
    RefPtr<IFileBuffer> loaded(new FileBufferLoaded(path.c_str(), c.offset, c.size));
    ASSERT_EQ(loaded->GetSize(), c.expected);
    if (c.expected) {
      EXPECT_EQ(std::string(loaded->GetData(), c.expected), bytes.substr(c.offset, c.expected));
    }
  }
  // A missing file gives an empty buffer, and opening it for reading does not create it.
  RefPtr<IFileBuffer> missing(new FileBufferLoaded(dir.File("none").c_str(), 0, 10));
  EXPECT_EQ(missing->GetSize(), 0u);
  EXPECT_FALSE(FileExists(dir.File("none").c_str()));
}

TEST_F(FileBufferTest, LoadedShortReadLeavesItEmptyWithADiagnostic) {
  RecordingFileServer server;
  // ReadAt now returns half of what it read, which FileBufferLoaded takes as a failed read; the
  // faked code appears in hex in the diagnostic.
  server.shortReads = true;
  server.fakeError = 0x1e;
  CapturingAppFrame capture;
  RefPtr<IFileBuffer> loaded(new FileBufferLoaded(path.c_str(), 0, 1000));
  EXPECT_EQ(loaded->GetSize(), 0u);
  EXPECT_EQ(capture.lines, (std::vector<std::string>{"File '" + path + "' read error 1e"}));
}

TEST(FileServerTest, HandleValidityAndDescription) {
  QIFileServerFunctions* server = GFileServer();
  // Zero and negative handles are invalid; positive ones are valid.
  EXPECT_FALSE(server->IsValid(0));
  EXPECT_FALSE(server->IsValid(-1));
  EXPECT_TRUE(server->IsValid(1));
  EXPECT_TRUE(server->IsValid(0x7ff0));
  EXPECT_EQ(server->DescribeHandle(0x1f2), "Handle 1f2");
  EXPECT_EQ(server->GetPageSize(), 8192u);
  EXPECT_EQ(server->OperatingSystemHandle(42), 42);
}

TEST(FileServerTest, ReplacedServerIsRestored) {
  QIFileServerFunctions* original = GFileServer();
  {
    RecordingFileServer server;
    // Constructing the recording server installs it; its destructor puts back the earlier one.
    EXPECT_EQ(GFileServer(), &server);
  }
  EXPECT_EQ(GFileServer(), original);
  QIFileServerFunctions other;
  // SetFileServer returns the server it replaces, and passing null restores the default.
  EXPECT_EQ(SetFileServer(&other), original);
  EXPECT_EQ(SetFileServer(nullptr), &other);
  EXPECT_EQ(GFileServer(), original);
}

TEST(FileServerTest, ReadPageNeverReadsMoreThanAPage) {
  TempDir dir;
  const std::string bytes = PatternBytes(20000);
  const std::string path = dir.Write("p.bin", bytes);
  QIFileServerFunctions* server = GFileServer();
  const FileHandle h = server->OpenForRead(path.c_str());
  ASSERT_TRUE(server->IsValid(h));
  StreamWindow w;
  // ReadPage reads from the exact position, not a page boundary, and never more than 8192 bytes
  // even when 20000 are asked.
  server->ReadPage(w, h, 100, 20000);
  EXPECT_EQ(w.start, 100);
  EXPECT_EQ(w.size, 8192u);
  EXPECT_EQ(WindowBytes(w), bytes.substr(100, 8192));
  // Only 20000 - 19000 = 1000 bytes remain after position 19000.
  server->ReadPage(w, h, 19000, 8192);  // short read at the end of the file
  EXPECT_EQ(w.size, 1000u);
  EXPECT_TRUE(server->Close(path.c_str(), h));
}

TEST(FileServerTest, TimestampIsSecondsSince1970) {
  // Ten seconds are ten times 10000000 units above the base constant, and the result is 10.
  EXPECT_EQ(FileTimeToUnixSeconds(116444736000000000ull + 10 * 10000000ull), 10);
  TempDir dir;
  const std::string path = dir.Write("t.txt", "x");
  // Each value is set as the file's modification time; both the server's timestamp and
  // FileTimestamp must give it back unchanged.
  for (long seconds : {10L, 1000000000L}) {
    SCOPED_TRACE(seconds);
#ifdef _WIN32
    _utimbuf times{seconds, seconds};
    ASSERT_EQ(_utime(path.c_str(), &times), 0);
#else
    utimbuf times{seconds, seconds};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
#endif
    QIFileServerFunctions* server = GFileServer();
    const FileHandle h = server->OpenForRead(path.c_str());
    ASSERT_TRUE(server->IsValid(h));
    EXPECT_EQ(server->GetTimestamp(h), seconds);
    EXPECT_EQ(server->GetSize(h), 1u);
    server->Close(path.c_str(), h);
    EXPECT_EQ(FileTimestamp(path.c_str()), static_cast<uint32_t>(seconds));
  }
}

}  // namespace
