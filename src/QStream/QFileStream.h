#pragma once
// File streams: an input stream over any file buffer, the input file stream
// over a file or a byte range of one, the buffered output file stream, the
// mapping of operating-system errors to stream error codes, and the file
// functions. Every file access goes through the file server.

#include <cstdint>

#include "QStream/FileBuffer.h"
#include "QStream/FileServer.h"
#include "QStream/QStream.h"
#include "Strings/SharedString.h"

// <windows.h> turns DeleteFile into DeleteFileA. Where it came first, the name
// is ours again from here on; a file that needs both includes <windows.h>
// before this header (FileServerWin32.cpp, the only Win32 file server code,
// does not include it at all).
#ifdef DeleteFile
#undef DeleteFile
#endif

// An input stream that reads a file buffer.
class QIStreamDataSource : public QIStream {
 public:
  QIStreamDataSource() = default;
  // Shares the other stream's window buffer and source; the two then move
  // independently over the same bytes.
  QIStreamDataSource(const QIStreamDataSource& other) = default;
  QIStreamDataSource& operator=(const QIStreamDataSource& other) = default;
  ~QIStreamDataSource() override = default;

  // Drops the window and reads buffer from now on; position, flags and error
  // are kept.
  void SetSource(RefPtr<IFileBuffer> buffer);
  // Drops the window and lets go of the source; reads then meet the end.
  void Close();
  IFileBuffer* Source() const { return source.Get(); }

  void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) override;
  uint32_t GetTotalSize() override;

 protected:
  RefPtr<IFileBuffer> source;
};

class QIFStream : public QIStreamDataSource {
 public:
  // The whole file, or [offset, offset + size) of it; a size reaching past the
  // end (0xFFFFFFFE by default) means the rest of the file. A file that cannot
  // be opened leaves the stream failed over an error buffer. The path is used
  // as given.
  void Open(const char* path, uint32_t offset = 0, uint32_t size = 0xFFFFFFFE);
};

// A buffered output file. Data reaches the file when the 65536-byte buffer is
// full, on a SeekP outside the buffered bytes, and at Close or destruction.
// After a failure later data is dropped; fail is never cleared.
class QOFStream : public QOStream {
 public:
  // Creates or truncates the file ("/" in the path becomes "\").
  explicit QOFStream(const char* path);
  ~QOFStream() override;

  // Closes any open file, then opens path for appending: the file position
  // stands at its end while the stream's positions start at 0.
  void OpenForAppend(const char* path);

  void Close() override;
  bool Fail() override { return fail; }
  // Writes the buffer out; the capacity stays as it is.
  void Grow(uint32_t wanted) override;
  void SeekP(uint32_t pos) override;
  using QOStream::SeekP;
  // The first error recorded since the file was opened.
  LSError GetError() const { return error; }

 private:
  void Open(const char* path, bool append);
  void Flush();
  void RecordError();

  FileHandle file = kNullFileHandle;
  bool fail = false;
  LSError error = LSNoError;
  SharedString path;
  QIFileServerFunctions* server;
};

// The stream error code for a Windows error number.
LSError LSErrorFromOsError(uint32_t osError);

// Seconds since 1970 of the last write; 0 when the file cannot be opened.
uint32_t FileTimestamp(const char* path);
// 0 when the file cannot be opened or its size is unknown.
uint32_t FileSize(const char* path);
// True when the file can be opened for reading.
bool FileExists(const char* path);
// Clears the read-only attribute and deletes; true when the deletion succeeded.
bool DeleteFile(const char* path);
// True at once when the file cannot be opened for reading; otherwise DeleteFile.
bool DeleteFileIfExists(const char* path);
// Every "/" replaced by "\".
SharedString ToBackslashes(const char* path);
