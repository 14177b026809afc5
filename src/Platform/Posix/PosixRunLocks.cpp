#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Platform/Posix/PosixServices.h"
#include "Platform/RunLockName.h"

PosixRunLocks::~PosixRunLocks() {
  for (int fd : held_) close(fd);
}

bool PosixRunLocks::TryHold(const std::string &name) {
  PosixSystemInfo system;
  std::string folder;
  system.TempPath(folder);
  const std::string path = folder + RunLockKey(name) + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return true; // no lock to be had is no reason to refuse the install
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  held_.push_back(fd);
  return true;
}
