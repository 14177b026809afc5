// Finding the disc that holds an item: by volume label and check file.
#include "Os/FileOps.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"

bool CSetupObject::FindDisc(const CCdRom& cd, std::string& root) {
  for (const std::string& drive : services_.drives->DriveRoots()) {
    if (run.testVolumeLabel && !EqualsNoCase(services_.drives->VolumeLabel(drive), cd.label))
      continue;
    if (FileOps::PathExists(drive + cd.checkFile)) {
      root = drive;
      return true;
    }
  }
  return false;
}
