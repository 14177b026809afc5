#pragma once
// A set of names kept as 32-bit fingerprints: 5 to 11 bytes a name instead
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
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    if (Place(slots_, Kept(Of(name)))) ++count_;
  }

  bool MayHold(std::string_view name) const {
    if (slots_.empty()) return false;
    const uint32_t kept = Kept(Of(name));
    const size_t mask = slots_.size() - 1;
    for (size_t i = kept & mask;; i = (i + 1) & mask) {
      if (slots_[i] == kept) return true;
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
  static constexpr uint32_t kEmpty = 0;

  // The upper half of the full fingerprint, never 0. It is also its own
  // place in the table, so that a grown table places it again.
  static uint32_t Kept(uint64_t f) {
    const auto kept = static_cast<uint32_t>(f >> 32);
    return kept == kEmpty ? 1 : kept;
  }

  // Linear probing in a table at most three quarters full; false when
  // already there.
  static bool Place(std::vector<uint32_t>& slots, uint32_t kept) {
    const size_t mask = slots.size() - 1;
    for (size_t i = kept & mask;; i = (i + 1) & mask) {
      if (slots[i] == kept) return false;
      if (slots[i] == kEmpty) {
        slots[i] = kept;
        return true;
      }
    }
  }

  void Grow() {
    std::vector<uint32_t> bigger(slots_.empty() ? 64 : slots_.size() * 2, kEmpty);
    for (uint32_t kept : slots_)
      if (kept != kEmpty) Place(bigger, kept);
    slots_.swap(bigger);
  }

  std::vector<uint32_t> slots_;
  size_t count_ = 0;
};
