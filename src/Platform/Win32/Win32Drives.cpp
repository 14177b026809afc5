#include "Platform/Win32/Win32Services.h"

std::vector<std::string> Win32Drives::DriveRoots() {
  // A list of zero-terminated roots ended by an empty one; grown when the
  // system asks for more room.
  std::vector<char> buffer(1024);
  DWORD needed = GetLogicalDriveStringsA(1023, buffer.data());
  if (needed > 1023) {
    buffer.assign(needed + 1, 0);
    needed = GetLogicalDriveStringsA(needed, buffer.data());
    if (needed >= buffer.size()) return {};
  }
  std::vector<std::string> roots;
  for (const char* p = buffer.data(); *p; p += strlen(p) + 1) roots.emplace_back(p);
  return roots;
}

std::string Win32Drives::VolumeLabel(const std::string& root) {
  char label[256] = {};
  // A drive without a medium reports no label.
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  BOOL ok = GetVolumeInformationA(root.c_str(), label, 255, nullptr, nullptr, nullptr, nullptr, 0);
  SetErrorMode(oldMode);
  return ok ? std::string(label) : std::string();
}
