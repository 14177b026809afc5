#pragma once
// A set of names kept as 64-bit fingerprints: 8 to 16 bytes a name instead
// of the name itself and a tree node (about 170 bytes for a full path).
//
// MayHold never misses a name that was added, but two names may share a
// fingerprint, so it can answer yes for a name never added. Use it only
// where a false yes costs time and nothing else (taking the careful path,
// waiting for a file in hand), never where it decides what is written.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class NameFingerprints {
 public:
  static uint64_t Of(std::string_view name) {
    // FNV-1a over the bytes, then a full mix so that names differing in
    // their last bytes still spread over the whole table.
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 31;
    return h == kEmpty ? 1 : h;
  }

  void Add(std::string_view name) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    if (Place(slots_, Of(name))) ++count_;
  }

  bool MayHold(std::string_view name) const {
    if (slots_.empty()) return false;
    const uint64_t f = Of(name);
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(f) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == f) return true;
      if (slots_[i] == kEmpty) return false;
    }
  }

  size_t Count() const { return count_; }
  void Clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    count_ = 0;
  }

 private:
  static constexpr uint64_t kEmpty = 0;

  // Linear probing in a table at most half full; false when already there.
  static bool Place(std::vector<uint64_t>& slots, uint64_t f) {
    const size_t mask = slots.size() - 1;
    for (size_t i = static_cast<size_t>(f) & mask;; i = (i + 1) & mask) {
      if (slots[i] == f) return false;
      if (slots[i] == kEmpty) {
        slots[i] = f;
        return true;
      }
    }
  }

  void Grow() {
    std::vector<uint64_t> bigger(slots_.empty() ? 64 : slots_.size() * 2, kEmpty);
    for (uint64_t f : slots_)
      if (f != kEmpty) Place(bigger, f);
    slots_.swap(bigger);
  }

  std::vector<uint64_t> slots_;
  size_t count_ = 0;
};
