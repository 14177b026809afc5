// Finding the disc that holds an item: by volume label and check file.
#include "Platform/FileOps.h"
#include "Setup/SetupGlobals.h"
#include "Setup/SetupObject.h"

namespace {
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}
}  // namespace

bool CSetupObject::FindDisc(const CCdRom& cd, std::string& root) {
  for (const std::string& drive : services_.drives->DriveRoots()) {
    if (testVolumeLabel && !EqualNoCase(services_.drives->VolumeLabel(drive), cd.label)) continue;
    if (FileOps::PathExists(drive + cd.checkFile)) {
      root = drive;
      return true;
    }
  }
  return false;
}
