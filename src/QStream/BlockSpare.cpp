#include "QStream/BlockSpare.h"

#include <cstdlib>

namespace {

struct Kept {
  void* block = nullptr;
  size_t capacity = 0;
};

struct Spare {
  Kept kept[BlockSpare::kKept];
  ~Spare();
};

// Readable after the thread's Spare is destroyed (it has no destructor of its
// own): a block freed later in the thread's exit goes straight to the heap.
thread_local bool tSpareGone = false;
thread_local Spare tSpare;

Spare::~Spare() {
  for (Kept& k : kept) std::free(k.block);
  tSpareGone = true;
}

}  // namespace

namespace BlockSpare {

size_t CapacityFor(size_t n) {
  if (n > kLargest) return n;
  size_t capacity = kSmallest;
  while (capacity < n) capacity <<= 1;
  return capacity;
}

void* Take(size_t n) {
  const size_t capacity = CapacityFor(n);
  if (capacity <= kLargest && !tSpareGone) {
    for (Kept& k : tSpare.kept) {
      if (k.block && k.capacity == capacity) {
        void* block = k.block;
        k.block = nullptr;
        return block;
      }
    }
  }
  return std::malloc(capacity);
}

void Give(void* block, size_t capacity) {
  if (!block) return;
  if (capacity <= kLargest && !tSpareGone) {
    for (Kept& k : tSpare.kept) {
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
  if (tSpareGone) return 0;
  int n = 0;
  for (const Kept& k : tSpare.kept) n += k.block != nullptr;
  return n;
}

}  // namespace BlockSpare
