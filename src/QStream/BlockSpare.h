#pragma once

#include <cstddef>

// Large blocks a thread frees and takes again, file after file: the copy's
// blocks, the unpacker's buffers and its window. Each thread keeps a few of
// them instead of handing them back to the heap, whose free-list walk, lock
// and zeroing cost more under Windows than unpacking a small file does.
//
// Blocks come in size classes (powers of two from kSmallest to kLargest); a
// request above kLargest is the heap's. A block is given back on the thread
// that frees it, whichever took it; a thread's kept blocks are freed when it
// ends.
namespace BlockSpare {

constexpr size_t kSmallest = size_t{1} << 12;
constexpr size_t kLargest = size_t{1} << 20;
// Blocks kept per thread at most.
constexpr int kKept = 8;

// The capacity of the block Take hands out for n bytes.
size_t CapacityFor(size_t n);

// A block of CapacityFor(n) bytes, contents undefined; null when memory is
// short. Give it back with the same capacity.
void* Take(size_t n);
void Give(void* block, size_t capacity);

// Blocks this thread keeps now (for tests).
int KeptCount();

}  // namespace BlockSpare
