/*
 * Builds a lock key of fixed shape: a prefix, then the FNV-1a hash of the case-folded name as 16
 * hex digits.
 */
#include "Platform/RunLockName.h"

#include <cstdint>
#include <cstdio>

#include "Strings/TextUtil.h"

std::string RunLockKey(const std::string& name) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : LowerAscii(name)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[40];
  std::snprintf(text, sizeof text, "GameSetup-%016llx", static_cast<unsigned long long>(hash));
  return text;
}
