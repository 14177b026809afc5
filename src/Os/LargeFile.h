#pragma once
// 64-bit positions in C runtime streams: packages and their volumes may pass
// 2 GiB, which plain fseek/ftell (a 32-bit long on Windows) cannot reach.
#include <cstdint>
#include <cstdio>

namespace LargeFile {

// Moves to an absolute position; false when the runtime refuses it.
bool SeekTo(std::FILE* file, uint64_t offset);
// Moves to the end and returns the size there; -1 on failure.
int64_t SizeBySeekingToEnd(std::FILE* file);

}  // namespace LargeFile
