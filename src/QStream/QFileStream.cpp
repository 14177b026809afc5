/*
 * Implements the file streams: QIStreamDataSource passes window requests to its file buffer,
 * QIFStream chooses a whole-file, sub-range or error buffer as that source, and QOFStream writes
 * its buffer through the global file server. Operating-system error numbers become LSError codes
 * through a small lookup table. In the output stream, start, bufPos and used place the buffer
 * within the file, so Flush, SeekP and Close must keep them in step with the server's file
 * position. Each file function opens a handle through the same server for one query and closes it
 * again.
 */
#include "QStream/QFileStream.h"

#include <cstring>
#include <string>

#include "Os/FileOps.h"
#include "Strings/WindowsPath.h"

namespace {

struct ErrorMapping {
  uint32_t osError;
  LSError code;
};

// LSErrorFromOsError searches this table in order. Several OS errors share LSAccessDenied or
// LSDiskError, and any number not listed gives LSUnknownError.
const ErrorMapping kErrorMap[] = {
    {OsError::kFileNotFound, LSNoSuchFile},
    {OsError::kAccessDenied, LSAccessDenied},
    {OsError::kWriteProtect, LSAccessDenied},
    {OsError::kSharingViolation, LSAccessDenied},
    {OsError::kLockViolation, LSAccessDenied},
    {OsError::kNetworkAccessDenied, LSAccessDenied},
    {OsError::kCrc, LSDiskError},
    {OsError::kWriteFault, LSDiskError},
    {OsError::kReadFault, LSDiskError},
    {OsError::kHandleDiskFull, LSDiskFull},
};

}  // namespace

LSError LSErrorFromOsError(uint32_t osError) {
  for (const auto& m : kErrorMap)
    if (m.osError == osError) return m.code;
  return LSUnknownError;
}

// ---------------------------------------------------------------------------
// QIStreamDataSource

void QIStreamDataSource::SetSource(RefPtr<IFileBuffer> buffer) {
  // The window is dropped first, so the next read fetches from the new buffer instead of serving
  // bytes still held from the old one.
  DropWindow();
  source = buffer;
}

void QIStreamDataSource::Close() {
  DropWindow();
  source.Reset();
}

void QIStreamDataSource::FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current,
                                     uint32_t pos) {
  if (source) {
    source->FetchWindow(result, current, pos);
    return;
  }
  // With no source the result is an empty window, which the caller reads as the end of the stream.
  // Releasing current stops an old block from staying held.
  current.Reset();
  result = StreamWindow();
}

uint32_t QIStreamDataSource::GetTotalSize() { return source ? source->GetSize() : 0; }

// ---------------------------------------------------------------------------
// QIFStream

void QIFStream::Open(const char* path, uint32_t offset, uint32_t size) {
  // The stream starts out failed, so the early return over an error buffer leaves it failed. The
  // position restarts at 0.
  fail = true;
  DropWindow();
  window.start = 0;
  readPos = 0;
  RefPtr<IFileBuffer> file(new FileBufferLoading(path));
  if (file->IsError()) {
    source = new FileBufferError();
    return;
  }
  // A range is wrapped only when it differs from the whole file. With offset 0 and the default
  // size 0xFFFFFFFE on a 1000-byte file, the file buffer is used as it is; offset 100 wraps it in
  // a FileBufferSub.
  if (offset != 0 || size < file->GetSize()) {
    source = new FileBufferSub(file, offset, size);
  } else {
    source = file;
  }
  fail = false;
}

// ---------------------------------------------------------------------------
// QOFStream

QOFStream::QOFStream(const char* path) : server(GFileServer()) { Open(path, false); }

QOFStream::~QOFStream() {
  if (file != kNullFileHandle) QOFStream::Close();
}

void QOFStream::OpenForAppend(const char* path) {
  if (file != kNullFileHandle) QOFStream::Close();
  server = GFileServer();
  Open(path, true);
}

void QOFStream::Open(const char* name, bool append) {
  fail = false;
  error = LSNoError;
  path = ToBackslashes(name);
  // Whatever the server holds on the path is released before the path is opened for writing.
  server->ReleaseFile(path.Text());
  file = append ? server->OpenForAppend(path.Text()) : server->OpenForWrite(path.Text());
  if (!server->IsValid(file)) {
    file = kNullFileHandle;
    fail = true;
    const uint32_t e = server->LastError();
    // When the server reports error number 0, error stays LSNoError although fail is set.
    if (e != 0) error = LSErrorFromOsError(e);
  }
  // Positions start at 0 even when appending, while the file position stands at the file's end.
  total = bufPos = used = start = 0;
}

void QOFStream::RecordError() {
  fail = true;
  // Only the first error is kept; the fail flag alone makes later Flush calls drop their bytes.
  if (error == LSNoError) error = LSErrorFromOsError(server->LastError());
}

void QOFStream::Flush() {
  if (file != kNullFileHandle && !fail && used > 0) {
    // A short write records an error. The buffered bytes are discarded below either way.
    if (server->Write(file, buffer->data, used) < used) RecordError();
    // After a SeekP back inside the buffer the stream goes on from there.
    if (!fail && bufPos != used && !server->SetPosition(file, start + bufPos)) RecordError();
  }
  // Positions go on even when the bytes are dropped after a failure.
  start += bufPos;
  used = 0;
  bufPos = 0;
}

void QOFStream::Grow(uint32_t wanted) {
  (void)wanted;
  Flush();
}

void QOFStream::SeekP(uint32_t pos) {
  // A target within [start, start + used] only moves bufPos. With start 1000 and used 200,
  // SeekP(1150) sets bufPos to 150 without touching the file, while SeekP(1300) flushes, sets
  // start to 1300 and moves the file position there.
  if (pos < start || pos > start + used) {
    Flush();
    start = pos;
    if (file != kNullFileHandle && !fail && !server->SetPosition(file, pos)) RecordError();
  } else {
    bufPos = pos - start;
  }
}

void QOFStream::Close() {
  if (file == kNullFileHandle) return;
  Flush();
  // The server's Close takes the path as well as the handle.
  if (!server->Close(path.Text(), file)) RecordError();
  total = bufPos = used = start = 0;
  file = kNullFileHandle;
}

// ---------------------------------------------------------------------------
// File functions

uint32_t FileTimestamp(const char* path) {
  QIFileServerFunctions* server = GFileServer();
  const FileHandle handle = server->OpenForRead(path);
  if (!server->IsValid(handle)) return 0;
  const int64_t seconds = server->GetTimestamp(handle);
  server->Close(path, handle);
  return static_cast<uint32_t>(seconds);
}

uint32_t FileSize(const char* path) {
  QIFileServerFunctions* server = GFileServer();
  const FileHandle handle = server->OpenForRead(path);
  if (!server->IsValid(handle)) return 0;
  const uint32_t size = server->GetSize(handle);
  server->Close(path, handle);
  // An unknown size is reported as 0, the same as an empty file.
  return size == kInvalidFileSize ? 0 : size;
}

bool FileExists(const char* path) {
  QIFileServerFunctions* server = GFileServer();
  const FileHandle handle = server->OpenForRead(path);
  if (!server->IsValid(handle)) return false;
  server->Close(path, handle);
  return true;
}

bool DeleteFile(const char* path) {
  // The server lets go of the path first, and the read-only attribute is cleared, so that the
  // removal is not refused. Only the removal's result is returned.
  GFileServer()->ReleaseFile(path);
  FileOps::MakeWritable(path);
  return FileOps::RemoveFile(path);
}

// When the file cannot be opened for reading, the function returns true without attempting a
// deletion.
bool DeleteFileIfExists(const char* path) { return !FileExists(path) || DeleteFile(path); }

SharedString ToBackslashes(const char* path) {
  // A null path gives an empty string.
  return SharedString(WindowsPath::WithBackslashes(path ? path : ""));
}
