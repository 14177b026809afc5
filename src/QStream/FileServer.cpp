/*
 * Supplies the default file server, which forwards each call to OsFile and keeps no state. It also
 * supplies the process-wide switch between that server and one a test installs. ReadPage combines
 * a page-block allocation with ReadAt, and CopyFileContents goes through the input and output file
 * streams.
 */
#include "QStream/FileServer.h"

#include <algorithm>

#include "QStream/FileBuffer.h"
#include "QStream/QFileStream.h"

namespace {

constexpr uint32_t kPageSize = 8192;
constexpr int64_t kEpochDifference = 116444736000000000;  // 1601 to 1970 in 100 ns

QIFileServerFunctions* g_installed = nullptr;

// Never destroyed: file buffers held by other globals may still close their
// handles while the process exits.
QIFileServerFunctions* DefaultServer() {
  // Made on first use, so it exists whenever another global's constructor or destructor asks for
  // it.
  static QIFileServerFunctions* server = new QIFileServerFunctions();
  return server;
}

bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a;
    char y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    // Reached only when both characters match, so both strings ended together.
    if (x == 0) return true;
  }
}

}  // namespace

QIFileServerFunctions* GFileServer() { return g_installed ? g_installed : DefaultServer(); }

QIFileServerFunctions* SetFileServer(QIFileServerFunctions* server) {
  // Read before installing, so with nothing installed the default is returned; passing that value
  // back gives the same server as before.
  QIFileServerFunctions* previous = GFileServer();
  g_installed = server;
  return previous;
}

int64_t FileTimeToUnixSeconds(uint64_t fileTime) {
  // Example: fileTime = kEpochDifference + 25000000 gives 2; the division truncates toward zero,
  // so times before 1970 round up.
  return (static_cast<int64_t>(fileTime) - kEpochDifference) / 10000000;
}

bool QIFileServerFunctions::ReleaseFile(const char* path) {
  (void)path;
  return true;
}

void QIFileServerFunctions::ReadPage(StreamWindow& result, FileHandle handle, uint32_t pos,
                                     uint32_t length) {
  RefPtr<QIStreamBuffer> page(new QIStreamBufferPage(GetPageSize()));
  // With no page memory the result is a zero-length window at pos, which Read treats as no data.
  if (!page->data) {
    result = StreamWindow(page, pos, 0);
    return;
  }
  // Never more than the block holds, whatever the caller asks.
  const uint32_t got = ReadAt(handle, pos, page->data, std::min(length, page->size));
  // At the file's end got is below length, and the window covers only the bytes read.
  result = StreamWindow(page, pos, got);
}

FileHandle QIFileServerFunctions::OpenForRead(const char* path) {
  return OsFile::OpenForRead(path);
}

FileHandle QIFileServerFunctions::OpenForWrite(const char* path) {
  return OsFile::OpenForWrite(path);
}

FileHandle QIFileServerFunctions::OpenForAppend(const char* path) {
  return OsFile::OpenForAppend(path);
}

void QIFileServerFunctions::Flush(FileHandle handle) { (void)handle; }

SharedString QIFileServerFunctions::DescribeHandle(FileHandle handle) {
  return SharedString::Format("Handle %x", static_cast<unsigned>(handle));
}

bool QIFileServerFunctions::Close(const char* path, FileHandle handle) {
  (void)path;
  return OsFile::Close(handle);
}

bool QIFileServerFunctions::IsValid(FileHandle handle) { return OsFile::IsOpen(handle); }

uint32_t QIFileServerFunctions::GetPageSize() { return kPageSize; }

void QIFileServerFunctions::CopyFileContents(const char* source, const char* destination) {
  // Checked before either stream opens; the names are compared as strings, not as resolved paths.
  if (EqualNoCase(source, destination)) return;
  QIFStream in;
  in.Open(source);
  QOFStream out(destination);
  in.CopyTo(out);
  out.Close();
  in.Close();
}

int64_t QIFileServerFunctions::GetTimestamp(FileHandle handle) {
  uint64_t fileTime = 0;
  // A failed query reports 0, the value the header gives for unknown.
  if (!OsFile::GetLastWriteTime(handle, &fileTime)) return 0;
  return FileTimeToUnixSeconds(fileTime);
}

uint32_t QIFileServerFunctions::GetSize(FileHandle handle) { return OsFile::GetSize(handle); }

// The default's handles are already the operating system's.
intptr_t QIFileServerFunctions::OperatingSystemHandle(FileHandle handle) { return handle; }

uint32_t QIFileServerFunctions::ReadAt(FileHandle handle, uint32_t pos, void* dst, uint32_t n) {
  return OsFile::ReadAt(handle, pos, dst, n);
}

uint32_t QIFileServerFunctions::Write(FileHandle handle, const void* data, uint32_t n) {
  return OsFile::Write(handle, data, n);
}

bool QIFileServerFunctions::SetPosition(FileHandle handle, uint32_t pos) {
  return OsFile::SetPosition(handle, pos);
}

uint32_t QIFileServerFunctions::LastError() { return OsFile::LastFileError(); }
