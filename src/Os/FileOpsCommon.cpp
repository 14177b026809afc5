// File operations that need nothing of the platform beyond the C library.
#include <cstdio>

#include "Os/FileOps.h"
#include "Os/LargeFile.h"

namespace FileOps {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  FILE* file = OpenFile(path, "rb");
  if (!file) return false;
  // Room for the whole file at once: grown by doubling, a list of 1.6 MB
  // would hold 2 MB (and 3 MB while it moves).
  const int64_t size = LargeFile::SizeBySeekingToEnd(file);
  if (size > 0 && size < (int64_t{1} << 30)) bytes.reserve(static_cast<size_t>(size));
  if (!LargeFile::SeekTo(file, 0)) {
    std::fclose(file);
    return false;
  }
  char block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, n);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

}  // namespace FileOps
