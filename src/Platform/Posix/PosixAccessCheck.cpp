#include <unistd.h>

#include "Platform/Posix/PosixServices.h"

namespace {
// The nearest equivalents of the machine-wide program folder and settings
// store: "/opt" for add-on programs and "/etc" for machine-wide settings.
constexpr const char *kProgramFolder = "/opt";
constexpr const char *kSettingsStore = "/etc";
}  // namespace

bool PosixAccessCheck::MayInstallForMachine() {
  return access(kProgramFolder, W_OK) == 0 && access(kSettingsStore, W_OK) == 0;
}
