#include "Platform/Posix/PosixServices.h"

// There is no registry here: no key exists and no value can be read. Tests
// that need keys use a fake.
bool PosixRegistry::KeyExists(RegistryRoot, const std::string &) {
  return false;
}

bool PosixRegistry::ReadValue(RegistryRoot, const std::string &,
                              const std::string &, std::string &, uint32_t) {
  return false;
}
