/*
 * Defines the four process-wide setup values and resets them to their start-up defaults.
 */
#include "Setup/SetupGlobals.h"

std::string appName;
std::string langSuffix;
std::string languageName;
bool testVolumeLabel = true;

void ResetSetupGlobals() {
  appName.clear();
  langSuffix.clear();
  languageName.clear();
  testVolumeLabel = true;
}
