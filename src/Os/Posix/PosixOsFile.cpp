// The file server's operating-system calls on POSIX systems. Errors are kept
// as the Windows error numbers that the same failure gives there.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Os/FileOps.h"
#include "Os/OsFile.h"

namespace OsFile {

namespace {

// Each thread keeps its own last failure, as a Windows error number. Successful calls leave it
// unchanged, so LastFileError is only meaningful right after a call that failed.
thread_local uint32_t t_lastError = 0;

// A null path is turned into an empty string before it is translated.
std::string Native(const char* path) { return FileOps::NativePath(path ? path : ""); }

int Fd(FileHandle handle) { return static_cast<int>(handle); }

void SetError(int err) { t_lastError = FromErrno(err); }

// A missing file in an existing directory is "file not found"; a missing
// directory on the way is "path not found", as Windows tells them apart.
void SetOpenError(const std::string& native, int err) {
  if (err == ENOENT) {
    // Example: opening "/a/b/c.txt" gives ENOENT; if stat("/a/b") fails or "/a/b" is not a
    // directory, the error is kPathNotFound, otherwise kFileNotFound through FromErrno. "slash >
    // 0" leaves a name directly under "/" as file not found.
    const size_t slash = native.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      struct stat info;
      const std::string parent = native.substr(0, slash);
      if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        t_lastError = OsError::kPathNotFound;
        return;
      }
    }
  }
  SetError(err);
}

// Handle 0 means "no file", so a descriptor 0 (standard input closed) is moved.
FileHandle Adopt(int fd) {
  if (fd == 0) {
    // Gives the lowest free descriptor that is 1 or above, still close-on-exec. errno is saved
    // before close because close can overwrite it.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
    const int err = errno;
    close(fd);
    if (moved < 0) {
      SetError(err);
      return kInvalidFileHandle;
    }
    fd = moved;
  }
  return fd;
}

FileHandle Open(const char* path, int flags) {
  const std::string native = Native(path);
  if (native.empty()) {
    t_lastError = OsError::kPathNotFound;
    return kInvalidFileHandle;
  }
  int fd;
  do {
    // Retries while a signal interrupts the call. The 0666 mode is used only when O_CREAT creates
    // the file, and the process umask still applies to it.
    fd = open(native.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetOpenError(native, errno);
    return kInvalidFileHandle;
  }
  // Windows does not open a directory as a file.
  struct stat info;
  // If fstat itself fails, the descriptor is kept and returned as an ordinary file.
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    t_lastError = OsError::kAccessDenied;
    return kInvalidFileHandle;
  }
  return Adopt(fd);
}

}  // namespace

// Unlisted codes become kGenFailure, and 0 stays 0 (no error).
uint32_t FromErrno(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return OsError::kFileNotFound;
    case ENOTDIR:
      return OsError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return OsError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
      return OsError::kAccessDenied;
    case EROFS:
      return OsError::kWriteProtect;
    case EBADF:
      return OsError::kInvalidHandle;
    case ENOMEM:
      return OsError::kNotEnoughMemory;
    case EIO:
      return OsError::kReadFault;
    case EBUSY:
    case ETXTBSY:
      return OsError::kSharingViolation;
    case EAGAIN:
      return OsError::kLockViolation;
    // EDQUOT (quota exceeded) exists only on some systems, so it is compiled in only where it is
    // defined.
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return OsError::kHandleDiskFull;
    case EEXIST:
      return OsError::kFileExists;
    case EINVAL:
      return OsError::kInvalidParameter;
    case ENAMETOOLONG:
      return OsError::kFilenameTooLong;
    default:
      return OsError::kGenFailure;
  }
}

FileHandle OpenForRead(const char* path) { return Open(path, O_RDONLY); }

FileHandle OpenForWrite(const char* path) { return Open(path, O_WRONLY | O_CREAT | O_TRUNC); }

FileHandle OpenForAppend(const char* path) {
  const FileHandle handle = Open(path, O_WRONLY | O_CREAT);
  // There is no O_APPEND, so the end is sought once, at open. If that seek fails, the error is
  // recorded but the open handle is still returned.
  if (handle != kInvalidFileHandle && lseek(Fd(handle), 0, SEEK_END) < 0) SetError(errno);
  return handle;
}

bool Close(FileHandle handle) {
  if (close(Fd(handle)) == 0) return true;
  SetError(errno);
  return false;
}

uint32_t ReadAt(FileHandle handle, uint32_t pos, void* dst, uint32_t n) {
  char* out = static_cast<char*>(dst);
  uint32_t got = 0;
  while (got < n) {
    // pread reads at an explicit offset and does not move the file position. Short reads loop on;
    // 0 (end of file) or an error stops the loop and returns the bytes gathered so far. For
    // example, asking for 100 bytes at position 950 of a 1000-byte file returns 50.
    const ssize_t r = pread(Fd(handle), out + got, n - got, static_cast<off_t>(pos) + got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) SetError(errno);
    if (r <= 0) break;
    got += static_cast<uint32_t>(r);
  }
  return got;
}

uint32_t Write(FileHandle handle, const void* src, uint32_t n) {
  const char* in = static_cast<const char*>(src);
  uint32_t done = 0;
  while (done < n) {
    const ssize_t r = write(Fd(handle), in + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      // EIO from a write is reported as kWriteFault, not the kReadFault that FromErrno would give.
      t_lastError = errno == EIO ? OsError::kWriteFault : FromErrno(errno);
      break;
    }
    // A write that accepts no bytes for a nonzero count is reported as disk full, which also keeps
    // the loop from spinning.
    if (r == 0) {
      t_lastError = OsError::kHandleDiskFull;
      break;
    }
    done += static_cast<uint32_t>(r);
  }
  return done;
}

bool SetPosition(FileHandle handle, uint32_t pos) {
  if (lseek(Fd(handle), static_cast<off_t>(pos), SEEK_SET) >= 0) return true;
  SetError(errno);
  return false;
}

uint32_t GetSize(FileHandle handle) {
  struct stat info;
  if (fstat(Fd(handle), &info) != 0) {
    SetError(errno);
    return kInvalidFileSize;
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(info.st_size));
}

bool GetLastWriteTime(FileHandle handle, uint64_t* fileTime) {
  struct stat info;
  if (fstat(Fd(handle), &info) != 0) {
    SetError(errno);
    return false;
  }
  // Example: an mtime of 1 s plus 500 ns gives 10000000 + 5 + kEpochDifference units. A time that
  // still comes out negative (before 1601) is stored as 0.
  constexpr int64_t kEpochDifference = 116444736000000000;  // 1601 to 1970 in 100 ns
  const int64_t units = static_cast<int64_t>(info.st_mtim.tv_sec) * 10000000 +
                        info.st_mtim.tv_nsec / 100 + kEpochDifference;
  *fileTime = units < 0 ? 0 : static_cast<uint64_t>(units);
  return true;
}

uint32_t LastFileError() { return t_lastError; }

}  // namespace OsFile
