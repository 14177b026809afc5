#pragma once
// Shared strings: handles to immutable, reference-counted, zero-terminated
// byte strings, cheap to copy. Banked strings are also entered in a
// process-wide bank so that equal texts share one block.
//
// Counts are plain integers on purpose: a handle is used by one thread at a
// time, and a copy handed to another thread must be made under that thread's
// lock.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Containers/NameHashTable.h"

class RStringBank;

class SharedString {
 public:
  // The block a handle points at; the text follows the header.
  struct Block {
    int32_t count;
    int32_t capacity;  // bytes for the text, its terminating zero included
    char* Text() { return reinterpret_cast<char*>(this + 1); }
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
  };

  SharedString() = default;
  SharedString(const char* text);  // NOLINT: implicit on purpose
  SharedString(const char* text, int length);
  explicit SharedString(const std::string& text);
  SharedString(const SharedString& other) : block_(other.block_) {
    if (block_) ++block_->count;
  }
  SharedString(SharedString&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  SharedString& operator=(const SharedString& other);
  SharedString& operator=(SharedString&& other) noexcept;
  ~SharedString() { Release(); }

  // "" without a block.
  const char* Text() const { return block_ ? block_->Text() : ""; }
  int Length() const { return block_ ? static_cast<int>(std::strlen(block_->Text())) : 0; }
  bool Empty() const { return !block_ || block_->Text()[0] == 0; }
  std::string Str() const { return std::string(Text()); }
  // Bytes reserved for the text, its terminating zero included; 0 without a block.
  int Capacity() const { return block_ ? block_->capacity : 0; }

  // a followed by b in a new block; no block when both are empty.
  static SharedString Concat(const SharedString& a, const SharedString& b);
  // printf-style into 1024 bytes: at most 1023 characters are kept.
  static SharedString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // The decimal text of a signed 32-bit value.
  static SharedString FromInt(int32_t value);

  // Gives the handle a new block of capacity n + 1 holding "", and returns its
  // text for the caller to fill (at most n characters and the zero).
  char* Reserve(int n);
  // When other handles share the block, takes a copy of its own.
  void MakeUnique();
  // Copy on write, then the writable text; null without a block.
  char* MutableText();

  // The block's count, 0 without a block (for tests and diagnostics).
  int UseCount() const { return block_ ? block_->count : 0; }
  // Identifies the block: equal for handles that share one, null without.
  const void* BlockId() const { return block_; }

  bool EqualsNoCase(const char* text) const;
  bool EqualsNoCase(const SharedString& other) const { return EqualsNoCase(other.Text()); }

  friend bool operator==(const SharedString& a, const SharedString& b) {
    return a.block_ == b.block_ || std::strcmp(a.Text(), b.Text()) == 0;
  }
  friend bool operator!=(const SharedString& a, const SharedString& b) { return !(a == b); }
  friend bool operator==(const SharedString& a, const char* b) {
    return std::strcmp(a.Text(), b ? b : "") == 0;
  }
  friend bool operator!=(const SharedString& a, const char* b) { return !(a == b); }

 protected:
  void Release();

  Block* block_ = nullptr;

 private:
  friend class RStringBank;
  static Block* NewBlock(int capacity);
  static Block* NewBlock(const char* text, size_t length);
};

// Key text of a shared string, for name-keyed tables.
inline const char* NameKeyText(const SharedString& s) { return s.Text(); }

// The size as a short text: "999 B", "9.5 KB", "12 KB", "1.0 MB", "120 MB", "2.3 GB".
SharedString FormatSize(uint32_t bytes);

// A process-wide bank of blocks keyed by their text. It holds one reference to
// every block in it.
class RStringBank {
 public:
  static constexpr int kInitialBuckets = 15;

  explicit RStringBank(NameCase nameCase);
  // Writes "RStringBank destruct", then a late-release line for every block
  // still held outside the bank, then drops the bank's references.
  ~RStringBank();
  RStringBank(const RStringBank&) = delete;
  RStringBank& operator=(const RStringBank&) = delete;

  // The handle shares the bank's block for the text, entering a new block when
  // there is none. The empty text gives no block and leaves the bank alone.
  SharedString Enter(const char* text, size_t length);
  SharedString Enter(const char* text) { return Enter(text, text ? std::strlen(text) : 0); }
  // Releases a handle of this bank: when only the bank and this handle hold
  // the block, the block leaves the bank first.
  void Release(SharedString& handle);

  NameCase Case() const { return nameCase_; }
  // Inspection, for tests and diagnostics.
  int Count() const;
  int BucketCount() const;
  bool HasBucketStorage() const;
  bool Contains(const char* text) const;

  // The process-wide bank of a kind; null once it has been destroyed at exit.
  static RStringBank* Process(NameCase nameCase);

 private:
  RStringBank(NameCase nameCase, bool* goneFlag);
  struct Table;
  NameCase nameCase_;
  bool* goneFlag_ = nullptr;
  std::unique_ptr<Table> table_;
};

// A shared string interned in the process-wide bank of its kind: two banked
// strings of one kind hold equal texts exactly when they hold the same block.
// Banked blocks are never written, so the writing operations are withdrawn.
template <NameCase kKind>
class BankedStringOf : public SharedString {
 public:
  BankedStringOf() = default;
  BankedStringOf(const char* text)  // NOLINT: implicit on purpose
      : SharedString(Intern(text, text ? std::strlen(text) : 0)) {}
  BankedStringOf(const char* text, int length)
      : SharedString(Intern(text, length > 0 ? static_cast<size_t>(length) : 0)) {}
  explicit BankedStringOf(const std::string& text)
      : SharedString(Intern(text.c_str(), text.size())) {}
  // Interns the text of any shared string (a plain one, or one of the other kind).
  explicit BankedStringOf(const SharedString& text)
      : SharedString(Intern(text.Text(), static_cast<size_t>(text.Length()))) {}
  BankedStringOf(const BankedStringOf& other) = default;
  BankedStringOf(BankedStringOf&& other) noexcept = default;
  BankedStringOf& operator=(const BankedStringOf& other) {
    if (block_ != other.block_) {
      ReleaseBanked();
      SharedString::operator=(other);
    }
    return *this;
  }
  BankedStringOf& operator=(BankedStringOf&& other) noexcept {
    if (this != &other) {
      ReleaseBanked();
      block_ = other.block_;
      other.block_ = nullptr;
    }
    return *this;
  }
  ~BankedStringOf() { ReleaseBanked(); }

  char* Reserve(int n) = delete;
  void MakeUnique() = delete;
  char* MutableText() = delete;

  friend bool operator==(const BankedStringOf& a, const BankedStringOf& b) {
    return a.block_ == b.block_;
  }
  friend bool operator!=(const BankedStringOf& a, const BankedStringOf& b) {
    return a.block_ != b.block_;
  }
  // Compared the way the kind compares.
  friend bool operator==(const BankedStringOf& a, const char* b) {
    return kKind == NameCase::NoCase ? a.EqualsNoCase(b) : std::strcmp(a.Text(), b ? b : "") == 0;
  }
  friend bool operator!=(const BankedStringOf& a, const char* b) { return !(a == b); }

  static RStringBank* Bank() { return RStringBank::Process(kKind); }
  // The one static empty banked string of this kind.
  static const BankedStringOf& EmptyString() {
    static const BankedStringOf empty;
    return empty;
  }

 private:
  static SharedString Intern(const char* text, size_t length) {
    if (!text || length == 0) return SharedString();
    RStringBank* bank = Bank();
    // After the bank is gone (process exit) a plain block still gives the text.
    return bank ? bank->Enter(text, length) : SharedString(text, static_cast<int>(length));
  }
  void ReleaseBanked() {
    if (!block_) return;
    if (RStringBank* bank = Bank()) {
      bank->Release(*this);
    } else {
      Release();
    }
  }
};

// Compared byte by byte.
using BankedString = BankedStringOf<NameCase::Exact>;
// Compared without regard to ASCII case; the block holds the text entered first.
using BankedStringNoCase = BankedStringOf<NameCase::NoCase>;
