// The file server's operating-system calls on Windows.

#include <windows.h>

#include "Os/OsFile.h"
#include "Os/Win32/WidePath.h"

namespace OsFile {

namespace {

// Plain casts in both directions. A failed CreateFileW's INVALID_HANDLE_VALUE is returned as the
// FileHandle as it is.
HANDLE H(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }
FileHandle F(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

// A position of 0xFFFFFFFF is also INVALID_SET_FILE_POINTER; only a set
// error number tells a failure.
bool MoveTo(HANDLE h, uint32_t pos) {
  LONG high = 0;
  // Clearing the error first tells a successful move to 0xFFFFFFFF apart from a failure. Passing
  // high = 0 makes pos count as an unsigned 32-bit offset rather than a negative LONG.
  SetLastError(NO_ERROR);
  return SetFilePointer(h, static_cast<LONG>(pos), &high, FILE_BEGIN) != INVALID_SET_FILE_POINTER ||
         GetLastError() == NO_ERROR;
}

}  // namespace

FileHandle OpenForRead(const char* path) {
  // Others may read but not write while the file is open.
  return F(CreateFileW(WidePath::ForSystem(path ? path : "").c_str(), GENERIC_READ, FILE_SHARE_READ,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle OpenForWrite(const char* path) {
  // Sharing nothing blocks every other open while writing; CREATE_ALWAYS truncates an existing
  // file.
  return F(CreateFileW(WidePath::ForSystem(path ? path : "").c_str(), GENERIC_WRITE, 0, nullptr,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle OpenForAppend(const char* path) {
  HANDLE h = CreateFileW(WidePath::ForSystem(path ? path : "").c_str(), GENERIC_WRITE, 0, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed seek is not checked, so the handle is returned either way.
  if (h != INVALID_HANDLE_VALUE) SetFilePointer(h, 0, nullptr, FILE_END);
  return F(h);
}

bool Close(FileHandle handle) { return CloseHandle(H(handle)) != 0; }

uint32_t ReadAt(FileHandle handle, uint32_t pos, void* dst, uint32_t n) {
  if (!MoveTo(H(handle), pos)) return 0;
  DWORD got = 0;
  // One ReadFile call, which may return fewer than n bytes. A failure returns 0, the same as end
  // of file.
  if (!ReadFile(H(handle), dst, n, &got, nullptr)) return 0;
  return got;
}

uint32_t Write(FileHandle handle, const void* src, uint32_t n) {
  DWORD done = 0;
  // The success flag is ignored; the caller sees a short count, and the cause through
  // LastFileError.
  WriteFile(H(handle), src, n, &done, nullptr);
  return done;
}

bool SetPosition(FileHandle handle, uint32_t pos) { return MoveTo(H(handle), pos); }

uint32_t GetSize(FileHandle handle) { return GetFileSize(H(handle), nullptr); }

bool GetLastWriteTime(FileHandle handle, uint64_t* fileTime) {
  FILETIME written;
  if (!GetFileTime(H(handle), nullptr, nullptr, &written)) return false;
  *fileTime = (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  return true;
}

uint32_t LastFileError() { return GetLastError(); }

}  // namespace OsFile
