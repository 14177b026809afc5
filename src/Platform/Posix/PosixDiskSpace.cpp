#include <sys/statvfs.h>

#include "Os/FileOps.h"
#include "Platform/Posix/PosixServices.h"

bool PosixDiskSpace::FreeBytes(const std::string &directory, uint64_t &bytes) {
  // The destination usually does not exist yet: ask about the nearest
  // directory above it that does.
  std::string path = FileOps::NativePath(directory);
  if (path.empty()) path = ".";
  while (!FileOps::DirectoryExists(path)) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
      path = ".";
    else
      path = slash == 0 ? "/" : path.substr(0, slash);
    if (path == "." && !FileOps::DirectoryExists(path)) return false;
  }
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return false;
  bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}
