#include "Platform/Win32/WideText.h"
#include "Platform/Win32/Win32Services.h"

bool Win32DiskSpace::FreeBytes(const std::string &directory, uint64_t &bytes) {
  // Only a local drive root is asked: a relative path, a network share or a
  // path shorter than a root has no answer the installer could rely on.
  if (directory.size() < 3 || directory[1] != ':' || (directory[2] != '\\' && directory[2] != '/'))
    return false;
  const char letter = directory[0];
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return false;
  const std::wstring root = WideFromUtf8(directory.substr(0, 2) + "\\");
  ULARGE_INTEGER available{}, total{}, totalFree{};
  if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, &totalFree)) return false;
  bytes = available.QuadPart;
  return true;
}
