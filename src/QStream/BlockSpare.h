#pragma once

#include <cstddef>

// Large blocks a thread frees and takes again, file after file: the copy's
// blocks, the unpacker's buffers and its window. A thread that does this
// makes a Keeper; while it lives, the thread keeps a few freed blocks instead
// of handing them back to the heap, whose free-list walk, lock and zeroing
// cost more under Windows than unpacking a small file does. A thread without
// a Keeper takes from and gives to the heap.
//
// Blocks come in size classes (powers of two from kSmallest to kLargest); a
// request above kLargest is the heap's. A block is given back on the thread
// that frees it, whichever took it.
namespace BlockSpare {

constexpr size_t kSmallest = size_t{1} << 12;
constexpr size_t kLargest = size_t{1} << 20;
// Blocks kept per thread at most.
constexpr int kKept = 8;

// The blocks kept for the thread it is made on, freed when it is destroyed
// (on that thread, before the thread ends: the spare never depends on the
// order in which a thread's own variables are destroyed).
class Keeper {
 public:
  Keeper();
  ~Keeper();
  Keeper(const Keeper&) = delete;
  Keeper& operator=(const Keeper&) = delete;

  struct Kept {
    void* block = nullptr;
    size_t capacity = 0;
  };
  Kept kept[kKept];
  int heapTaken = 0;

 private:
  Keeper* outer_;  // a Keeper made earlier on this thread, in use again after
};

// The capacity of the block Take hands out for n bytes.
size_t CapacityFor(size_t n);

// A block of CapacityFor(n) bytes, contents undefined; null when memory is
// short. Give it back with the n it was taken for (or any n of its class).
void* Take(size_t n);
void Give(void* block, size_t n);

// Blocks this thread keeps now (for tests).
int KeptCount();
// Blocks of a kept size this thread took from the heap because it kept none
// of that size, since its Keeper was made (for tests: a thread that copies
// file after file must find them kept).
int HeapTakenCount();

}  // namespace BlockSpare
