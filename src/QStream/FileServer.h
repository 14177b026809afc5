#pragma once
// The file server: every file access of the file buffers and file streams goes
// through one process-wide object, so that tests can watch or replace it. The
// default object calls the operating system directly and keeps no state.

#include <cstdint>

#include "Os/OsFile.h"
#include "QStream/QStream.h"
#include "Strings/SharedString.h"

class QIFileServerFunctions {
 public:
  virtual ~QIFileServerFunctions() = default;

  // Called before a file is written or deleted, so that a server that keeps
  // files open can let go of it.
  virtual bool ReleaseFile(const char* path);
  // One page: (page, pos, bytes actually read); (page, pos, 0) without memory.
  virtual void ReadPage(StreamWindow& result, FileHandle handle, uint32_t pos, uint32_t length);
  virtual FileHandle OpenForRead(const char* path);
  virtual FileHandle OpenForWrite(const char* path);
  // Opened or created, positioned at its end.
  virtual FileHandle OpenForAppend(const char* path);
  // Asks a server that holds data for the handle to write it out; the default
  // holds nothing.
  virtual void Flush(FileHandle handle);
  // "Handle %x".
  virtual SharedString DescribeHandle(FileHandle handle);
  // True when the handle was closed.
  virtual bool Close(const char* path, FileHandle handle);
  // Neither null nor the error value -1.
  virtual bool IsValid(FileHandle handle);
  // A power of two.
  virtual uint32_t GetPageSize();
  // Copies the bytes of source to destination; nothing when both name the same
  // file (compared without regard to ASCII case). A missing source gives an
  // empty destination.
  virtual void CopyFileContents(const char* source, const char* destination);
  // Seconds since 1970-01-01 00:00 UTC of the last write; 0 when unknown.
  virtual int64_t GetTimestamp(FileHandle handle);
  // The low 32 bits of the size; kInvalidFileSize on failure.
  virtual uint32_t GetSize(FileHandle handle);
  virtual intptr_t OperatingSystemHandle(FileHandle handle);

  // The plain reads and writes that loaded buffers and output file streams
  // make, here so that the same server sees every access.
  // Moves the file position to pos and reads up to n bytes; the bytes read.
  virtual uint32_t ReadAt(FileHandle handle, uint32_t pos, void* dst, uint32_t n);
  // Writes at the file position; the bytes written.
  virtual uint32_t Write(FileHandle handle, const void* data, uint32_t n);
  virtual bool SetPosition(FileHandle handle, uint32_t pos);
  // The Windows error number of the last failed call on this thread.
  virtual uint32_t LastError();
};

// The server in use; never null. Until a test installs another it is the
// default object, which exists before any other global needs it.
QIFileServerFunctions* GFileServer();
// Installs a server (nullptr restores the default) and returns the previous one.
QIFileServerFunctions* SetFileServer(QIFileServerFunctions* server);

// 100-ns units since 1601 to seconds since 1970.
int64_t FileTimeToUnixSeconds(uint64_t fileTime);
