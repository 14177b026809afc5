/*
 * Caches freed blocks per thread while a Keeper lives there. Keepers nest through the thread-local
 * pointer, and each one remembers the Keeper it hides. Take rounds a request up to its size class
 * and reuses a kept block of that exact capacity, or mallocs one. Give parks a block in the
 * innermost Keeper's first empty slot, or frees it.
 */
#include "QStream/BlockSpare.h"

#include <cstdlib>

namespace {

// Trivially destroyed: nothing runs at the thread's end (in the MinGW build a
// thread-local object's destructor runs after its storage is freed).
thread_local BlockSpare::Keeper* tKeeper = nullptr;

}  // namespace

namespace BlockSpare {

Keeper::Keeper() : outer_(tKeeper) { tKeeper = this; }

Keeper::~Keeper() {
  tKeeper = outer_;
  for (Kept& k : kept) std::free(k.block);
}

// Example: n = 5000 doubles 4096 to 8192, and n = 0 gives 4096.
size_t CapacityFor(size_t n) {
  if (n > kLargest) return n;
  size_t capacity = kSmallest;
  while (capacity < n) capacity <<= 1;
  return capacity;
}

void* Take(size_t n) {
  const size_t capacity = CapacityFor(n);
  if (capacity <= kLargest && tKeeper) {
    for (Keeper::Kept& k : tKeeper->kept) {
      if (k.block && k.capacity == capacity) {
        void* block = k.block;
        k.block = nullptr;
        return block;
      }
    }
    // Counted only for kept sizes while a Keeper lives.
    ++tKeeper->heapTaken;
  }
  return std::malloc(capacity);
}

void Give(void* block, size_t n) {
  if (!block) return;
  const size_t capacity = CapacityFor(n);
  if (capacity <= kLargest && tKeeper) {
    for (Keeper::Kept& k : tKeeper->kept) {
      if (!k.block) {
        k.block = block;
        k.capacity = capacity;
        return;
      }
    }
  }
  std::free(block);
}

int KeptCount() {
  if (!tKeeper) return 0;
  int n = 0;
  for (const Keeper::Kept& k : tKeeper->kept) n += k.block != nullptr;
  return n;
}

int HeapTakenCount() { return tKeeper ? tKeeper->heapTaken : 0; }

}  // namespace BlockSpare
