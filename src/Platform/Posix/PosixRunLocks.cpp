#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Posix/PosixServices.h"
#include "Platform/RunLockName.h"

namespace {

// The descriptor is still the file of that name (not one that took its place).
bool IsNamed(int fd, const std::string &path) {
  struct stat mine, named;
  return fstat(fd, &mine) == 0 && lstat(path.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
         mine.st_ino == named.st_ino;
}

}  // namespace

PosixRunLocks::~PosixRunLocks() {
  // Each file goes while it is still locked, so that the temporary folder
  // keeps no file of a lock no one holds.
  for (const auto &held : held_) {
    if (IsNamed(held.first, held.second)) unlink(held.second.c_str());
    close(held.first);
  }
}

bool PosixRunLocks::TryHold(const std::string &name) {
  PosixSystemInfo system;
  std::string folder;
  system.TempPath(folder);
  const std::string path = folder + RunLockKey(name) + ".lock";
  // A file removed or replaced between the open and the lock belonged to a
  // holder that let go meanwhile: the name is opened again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock to be had is no reason to refuse the install
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return false;
    }
    if (IsNamed(fd, path)) {
      held_.emplace_back(fd, path);
      return true;
    }
    close(fd);
  }
  return true;
}
