/*
 * Names volume files and handles the .gz suffix; volume 3 gives "setup03.bin".
 */
#include "Package/PackageLayout.h"

#include <cstdio>

#include "Strings/TextUtil.h"

namespace PackageLayout {

std::string VolumeFileName(int volume) {
  char name[32];
  std::snprintf(name, sizeof name, "setup%02d.bin", volume);
  return name;
}

bool HasGzExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && EqualsNoCase(name.substr(dot), ".gz");
}

std::string StripGzExtension(const std::string& name) {
  // Three bytes are cut because HasGzExtension matched exactly ".gz", in any case.
  return HasGzExtension(name) ? name.substr(0, name.size() - 3) : name;
}

}  // namespace PackageLayout
