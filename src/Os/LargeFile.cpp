/*
 * Wraps each C runtime's 64-bit seek and tell, _fseeki64 and _ftelli64 on Windows and fseeko and
 * ftello elsewhere, so positions past 2 GiB stay reachable.
 */
#include "Os/LargeFile.h"

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace LargeFile {

bool SeekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

int64_t SizeBySeekingToEnd(std::FILE* file) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) return -1;
  return _ftelli64(file);
#else
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  return ftello(file);
#endif
}

}  // namespace LargeFile
