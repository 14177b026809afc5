#pragma once
// The short name of a registry root, as the journal and the native registry
// store write it.
#include "Platform/SystemServices.h"

inline const char* RegistryRootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::LocalMachine:
      return "HKLM";
    case RegistryRoot::ClassesRoot:
      return "HKCR";
    case RegistryRoot::CurrentUser:
      return "HKCU";
  }
  return "HKLM";
}
