#include "Platform/RunLockName.h"
#include "Platform/Win32/Win32Services.h"

Win32RunLocks::~Win32RunLocks() {
  for (HANDLE mutex : held_) CloseHandle(mutex);
}

bool Win32RunLocks::TryHold(const std::string &name) {
  const std::string key = RunLockKey(name);
  // Global names reach every session; without the right to make one, the
  // session's own namespace still keeps two runs of one user apart.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, ("Global\\" + key).c_str());
  if (!mutex) mutex = CreateMutexA(nullptr, FALSE, ("Local\\" + key).c_str());
  if (!mutex) return true;  // no lock to be had is no reason to refuse the install
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  held_.push_back(mutex);
  return true;
}
