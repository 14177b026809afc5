#pragma once
// The operating-system calls behind the default file server, implemented once
// for Windows (Os/Win32/Win32OsFile.cpp) and once for POSIX
// (Os/Posix/PosixOsFile.cpp). Path-level work (existence, directories,
// removal) is in Os/FileOps.h. Handles are the operating system's own
// (a HANDLE on Windows, a descriptor natively) held in an integer wide enough
// for both. Error numbers are Windows error numbers on both sides, so that one
// table maps them to stream error codes.

#include <cstdint>

using FileHandle = intptr_t;
constexpr FileHandle kNullFileHandle = 0;
constexpr FileHandle kInvalidFileHandle = -1;  // INVALID_HANDLE_VALUE
constexpr uint32_t kInvalidFileSize = 0xFFFFFFFF;

// The Windows error numbers the stream library tells apart.
namespace OsError {
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kTooManyOpenFiles = 4;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kNotEnoughMemory = 8;
constexpr uint32_t kWriteProtect = 19;
constexpr uint32_t kCrc = 23;
constexpr uint32_t kWriteFault = 29;
constexpr uint32_t kReadFault = 30;
constexpr uint32_t kGenFailure = 31;
constexpr uint32_t kSharingViolation = 32;
constexpr uint32_t kLockViolation = 33;
constexpr uint32_t kHandleDiskFull = 39;
constexpr uint32_t kNetworkAccessDenied = 65;
constexpr uint32_t kFileExists = 80;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kFilenameTooLong = 206;
}  // namespace OsError

namespace OsFile {

// A handle an open call gave: neither the null nor the invalid one.
inline bool IsOpen(FileHandle handle) {
  return handle != kNullFileHandle && handle != kInvalidFileHandle;
}

// Natively "\" is accepted as a path separator, as on Windows.
FileHandle OpenForRead(const char* path);    // shared for reading, must exist
FileHandle OpenForWrite(const char* path);   // created or truncated
FileHandle OpenForAppend(const char* path);  // opened or created, positioned at its end
bool Close(FileHandle handle);
// Moves the file position to pos and reads up to n bytes; the bytes read.
uint32_t ReadAt(FileHandle handle, uint32_t pos, void* dst, uint32_t n);
// Writes at the file position; the bytes written.
uint32_t Write(FileHandle handle, const void* src, uint32_t n);
bool SetPosition(FileHandle handle, uint32_t pos);
// The low 32 bits of the size; kInvalidFileSize on failure.
uint32_t GetSize(FileHandle handle);
// The last-write time in 100-ns units since 1601-01-01 UTC.
bool GetLastWriteTime(FileHandle handle, uint64_t* fileTime);
// The Windows error number of the calling thread's last failed file call.
uint32_t LastFileError();

#ifndef _WIN32
// The Windows error number that stands for an errno value.
uint32_t FromErrno(int err);
#endif

}  // namespace OsFile
