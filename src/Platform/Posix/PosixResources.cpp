#include "Platform/Posix/PosixServices.h"

// Natively no module carries data resources (yet): every lookup fails.
bool PosixResources::Find(const std::string &, const unsigned char *&data,
                          uint32_t &size) {
  data = nullptr;
  size = 0;
  return false;
}
