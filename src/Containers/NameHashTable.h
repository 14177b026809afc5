#pragma once
// Hash table keyed by names: the one used for bank entries, string tables,
// macros and the string banks.
//
// Buckets are growable arrays kept in insertion order, so iteration (bucket by
// bucket, then in insertion order) is stable for a given sequence of changes.
// The table grows only by the rule below, which other programs reading the
// same data rely on for the order of iteration:
//   when an addition would make the entries exceed 16 x buckets, the table is
//   rebuilt with 2i - 1 buckets, where i starts at buckets + 1 and doubles
//   while 32i - 16 < entries (so 1, 3, 7, 15, 31, ...).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// How names compare: byte by byte, or with "A".."Z" taken as lower case.
enum class NameCase { Exact, NoCase };

inline unsigned char FoldNameByte(unsigned char c, NameCase nameCase) {
  return (nameCase == NameCase::NoCase && c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32)
                                                                : c;
}

// h = h * 33 + byte, from 0, kept in 32 bits.
inline uint32_t NameHash(const char* text, size_t length, NameCase nameCase) {
  uint32_t h = 0;
  for (size_t i = 0; i < length; ++i)
    h = h * 33u + FoldNameByte(static_cast<unsigned char>(text[i]), nameCase);
  return h;
}

inline uint32_t NameHash(const char* text, NameCase nameCase) {
  uint32_t h = 0;
  for (; *text; ++text) h = h * 33u + FoldNameByte(static_cast<unsigned char>(*text), nameCase);
  return h;
}

// True when the zero-terminated name equals the first length bytes of key.
inline bool NameEquals(const char* name, const char* key, size_t length, NameCase nameCase) {
  for (size_t i = 0; i < length; ++i) {
    if (name[i] == 0) return false;
    if (FoldNameByte(static_cast<unsigned char>(name[i]), nameCase) !=
        FoldNameByte(static_cast<unsigned char>(key[i]), nameCase))
      return false;
  }
  return name[length] == 0;
}

// The bucket count after growing to hold `entries`, or `buckets` when no growth is due.
inline int NameTableBucketsFor(int buckets, int64_t entries) {
  if (static_cast<int64_t>(buckets) * 16 >= entries) return buckets;
  int64_t i = static_cast<int64_t>(buckets) + 1;
  while (32 * i - 16 < entries) i *= 2;
  return static_cast<int>(2 * i - 1);
}

// Key text of stored values. Overloads for other key types (SharedString, a
// record of one's own) are found by argument-dependent lookup.
inline const char* NameKeyText(const char* key) { return key ? key : ""; }
inline const char* NameKeyText(const std::string& key) { return key.c_str(); }

// A key with a value, for tables that map names to values.
template <class Key, class Mapped>
struct NamePair {
  Key key;
  Mapped value;
};

template <class Key, class Mapped>
const char* NameKeyText(const NamePair<Key, Mapped>& pair) {
  return NameKeyText(pair.key);
}

// The text of a key as KeyOf gives it: a pointer into the value, or a
// string of its own (a name the value keeps encoded), alive as long as the
// string the caller holds.
inline const char* NameKeyChars(const char* key) { return key; }
inline const char* NameKeyChars(const std::string& key) { return key.c_str(); }

template <class Value>
struct NameKeyOf {
  const char* operator()(const Value& value) const { return NameKeyText(value); }
};

struct NameTableOptions {
  int initialBuckets = 1;
  NameCase nameCase = NameCase::Exact;
  // Frees the bucket array when the last entry is removed (the bucket count
  // stays; the array comes back with the next addition).
  bool freeStorageWhenEmpty = false;
};

template <class Value, class KeyOf = NameKeyOf<Value>>
class NameHashTable {
  using Bucket = std::vector<Value>;

 public:
  explicit NameHashTable(int initialBuckets = 1, NameCase nameCase = NameCase::Exact,
                         bool freeStorageWhenEmpty = false, KeyOf keyOf = KeyOf())
      : NameHashTable(NameTableOptions{initialBuckets, nameCase, freeStorageWhenEmpty},
                      std::move(keyOf)) {}
  explicit NameHashTable(const NameTableOptions& options, KeyOf keyOf = KeyOf())
      : keyOf_(std::move(keyOf)),
        initialBuckets_(options.initialBuckets > 0 ? options.initialBuckets : 1),
        bucketCount_(initialBuckets_),
        nameCase_(options.nameCase),
        freeWhenEmpty_(options.freeStorageWhenEmpty) {}

  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  int BucketCount() const { return bucketCount_; }
  NameCase Case() const { return nameCase_; }
  // Whether the bucket array is allocated.
  bool HasStorage() const { return !buckets_.empty(); }
  // The entries of one bucket, in insertion order (for inspection).
  int BucketSize(int bucket) const {
    return buckets_.empty() ? 0 : static_cast<int>(buckets_[bucket].size());
  }
  int BucketCapacity(int bucket) const {
    return buckets_.empty() ? 0 : static_cast<int>(buckets_[bucket].capacity());
  }

  uint32_t Hash(const char* key, size_t length) const { return NameHash(key, length, nameCase_); }
  uint32_t Hash(const char* key) const { return NameHash(key, nameCase_); }
  int BucketOf(const char* key) const { return static_cast<int>(Hash(key) % bucketCount_); }

  // The entry with this key, or null. Pointers stay valid until the next
  // addition or removal.
  Value* Find(const char* key, size_t length) {
    return const_cast<Value*>(static_cast<const NameHashTable*>(this)->Find(key, length));
  }
  const Value* Find(const char* key, size_t length) const {
    if (buckets_.empty() || !key) return nullptr;
    const Bucket& bucket = buckets_[Hash(key, length) % bucketCount_];
    for (const Value& value : bucket)
      if (NameEquals(NameKeyChars(keyOf_(value)), key, length, nameCase_)) return &value;
    return nullptr;
  }
  // The first entry of the bucket of a key whose hash (Hash) is given, for
  // which matches(entry) holds; null when none does. For values that can
  // tell a match more cheaply than by their key's text.
  template <class Matches>
  const Value* FindHashed(uint32_t hash, Matches&& matches) const {
    if (buckets_.empty()) return nullptr;
    for (const Value& value : buckets_[hash % bucketCount_])
      if (matches(value)) return &value;
    return nullptr;
  }
  template <class Matches>
  Value* FindHashed(uint32_t hash, Matches&& matches) {
    return const_cast<Value*>(
        static_cast<const NameHashTable*>(this)->FindHashed(hash, std::forward<Matches>(matches)));
  }
  Value* Find(const char* key) { return key ? Find(key, std::strlen(key)) : nullptr; }
  const Value* Find(const char* key) const { return key ? Find(key, std::strlen(key)) : nullptr; }
  bool Contains(const char* key) const { return Find(key) != nullptr; }

  // Adds the value unless its key is present; gives the stored entry and
  // whether it was added.
  std::pair<Value*, bool> Insert(Value value) {
    const auto& key = keyOf_(value);
    if (Value* present = Find(NameKeyChars(key))) return {present, false};
    return {Add(std::move(value)), true};
  }
  // Adds the value, or replaces the entry that has its key.
  Value* InsertOrReplace(Value value) {
    const auto& key = keyOf_(value);
    if (Value* present = Find(NameKeyChars(key))) {
      *present = std::move(value);
      return present;
    }
    return Add(std::move(value));
  }

  // Adds a value whose key the caller knows to be absent, its key's hash
  // (Hash) given: a key kept encoded need not be decoded to be placed.
  Value* InsertAbsent(Value value, uint32_t hash) {
    Grow(static_cast<int64_t>(count_) + 1);
    if (buckets_.empty()) buckets_.resize(bucketCount_);
    Bucket& bucket = buckets_[hash % bucketCount_];
    Append(bucket, std::move(value));
    ++count_;
    return &bucket.back();
  }

  bool Remove(const char* key) {
    return RemoveIf(key, [](const Value&) { return true; });
  }
  // Removes the entry with this key when pred(entry) holds.
  template <class Pred>
  bool RemoveIf(const char* key, Pred pred) {
    if (buckets_.empty() || !key) return false;
    size_t length = std::strlen(key);
    Bucket& bucket = buckets_[Hash(key, length) % bucketCount_];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
      if (!NameEquals(NameKeyChars(keyOf_(*it)), key, length, nameCase_)) continue;
      if (!pred(*it)) return false;
      bucket.erase(it);
      --count_;
      if (count_ == 0 && freeWhenEmpty_) FreeStorage();
      return true;
    }
    return false;
  }

  // Removes every entry and frees the storage; the table is as new.
  void Clear() {
    FreeStorage();
    count_ = 0;
    bucketCount_ = initialBuckets_;
  }

  // Grows as though the table were to hold n entries.
  void Reserve(int n) { Grow(n); }
  // Cuts every bucket's capacity to its size (after a bulk load).
  void ShrinkBuckets() {
    for (Bucket& bucket : buckets_) bucket.shrink_to_fit();
  }

  // Calls f(entry) bucket by bucket, in insertion order within a bucket.
  template <class F>
  void ForEach(F&& f) {
    for (Bucket& bucket : buckets_)
      for (Value& value : bucket) f(value);
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const Bucket& bucket : buckets_)
      for (const Value& value : bucket) f(value);
  }

  // Iteration in the same order as ForEach.
  template <bool kConst>
  class Iter {
    using Table = std::conditional_t<kConst, const NameHashTable, NameHashTable>;
    using Ref = std::conditional_t<kConst, const Value&, Value&>;

   public:
    Iter(Table* table, size_t bucket, size_t index)
        : table_(table), bucket_(bucket), index_(index) {
      Settle();
    }
    Ref operator*() const { return table_->buckets_[bucket_][index_]; }
    auto operator->() const { return &**this; }
    Iter& operator++() {
      ++index_;
      Settle();
      return *this;
    }
    bool operator==(const Iter& o) const { return bucket_ == o.bucket_ && index_ == o.index_; }
    bool operator!=(const Iter& o) const { return !(*this == o); }

   private:
    void Settle() {
      while (bucket_ < table_->buckets_.size() && index_ >= table_->buckets_[bucket_].size()) {
        ++bucket_;
        index_ = 0;
      }
    }
    Table* table_;
    size_t bucket_;
    size_t index_;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;
  iterator begin() { return iterator(this, 0, 0); }
  iterator end() { return iterator(this, buckets_.size(), 0); }
  const_iterator begin() const { return const_iterator(this, 0, 0); }
  const_iterator end() const { return const_iterator(this, buckets_.size(), 0); }

 private:
  Value* Add(Value value) {
    const uint32_t hash = Hash(NameKeyChars(keyOf_(value)));
    return InsertAbsent(std::move(value), hash);
  }

  // A bucket's array grows by doubling, from 1.
  static void Append(Bucket& bucket, Value&& value) {
    if (bucket.size() == bucket.capacity()) bucket.reserve(bucket.empty() ? 1 : bucket.size() * 2);
    bucket.push_back(std::move(value));
  }

  void Grow(int64_t entries) {
    int wanted = NameTableBucketsFor(bucketCount_, entries);
    if (wanted == bucketCount_) return;
    std::vector<Bucket> old;
    old.swap(buckets_);
    bucketCount_ = wanted;
    if (old.empty()) return;
    buckets_.resize(bucketCount_);
    for (Bucket& bucket : old)
      for (Value& value : bucket)
        Append(buckets_[Hash(NameKeyChars(keyOf_(value))) % bucketCount_], std::move(value));
  }

  void FreeStorage() {
    std::vector<Bucket> none;
    buckets_.swap(none);
  }

  KeyOf keyOf_;
  std::vector<Bucket> buckets_;  // empty until the first addition
  int initialBuckets_;
  int bucketCount_;
  int count_ = 0;
  NameCase nameCase_;
  bool freeWhenEmpty_;
};
