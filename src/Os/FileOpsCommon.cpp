// File operations that need nothing of the platform beyond the C library.
#include <cstdio>

#include "Os/FileOps.h"

namespace FileOps {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  FILE* file = OpenFile(path, "rb");
  if (!file) return false;
  char block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, n);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

}  // namespace FileOps
