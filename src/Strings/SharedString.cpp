/*
 * Implements reference-counted text blocks. Each block is one malloc holding a header followed by
 * the text. NewBlock creates a block with count 1, copies of a handle raise the count, and Release
 * frees the block when the count drops to zero. A failed allocation, or text that is empty or
 * starts with a zero byte, leaves the handle without a block, which reads as "". Writers get their
 * text through Reserve or MutableText, and MutableText first takes a private copy.
 */
#include "Strings/SharedString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Length of text up to the first zero byte, at most length.
size_t TextLength(const char* text, size_t length) {
  const void* zero = std::memchr(text, 0, length);
  // The count stops at an embedded zero: ("ab\0cd", 5) gives 2.
  return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length;
}

constexpr int kFormatBufferSize = 1024;

}  // namespace

SharedString::Block* SharedString::NewBlock(int capacity) {
  // At least one byte, so the terminating zero always fits.
  if (capacity < 1) capacity = 1;
  // Allocation failure gives a handle without a block rather than an exception.
  auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + static_cast<size_t>(capacity)));
  if (!block) return nullptr;
  block->count = 1;
  block->capacity = capacity;
  block->Text()[0] = 0;
  return block;
}

SharedString::Block* SharedString::NewBlock(const char* text, size_t length) {
  if (!text || length == 0) return nullptr;
  length = TextLength(text, length);
  // The limit keeps length + 1 inside an int capacity.
  if (length == 0 || length >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return nullptr;
  Block* block = NewBlock(static_cast<int>(length) + 1);
  if (!block) return nullptr;
  std::memcpy(block->Text(), text, length);
  block->Text()[length] = 0;
  return block;
}

SharedString::SharedString(const char* text)
    : block_(text ? NewBlock(text, std::strlen(text)) : nullptr) {}

SharedString::SharedString(const char* text, int length)
    : block_(length > 0 ? NewBlock(text, static_cast<size_t>(length)) : nullptr) {}

// A string with an embedded zero keeps only the text before that zero.
SharedString::SharedString(const std::string& text) : block_(NewBlock(text.c_str(), text.size())) {}

SharedString& SharedString::operator=(const SharedString& other) {
  // Take the new reference first, so that assigning a handle to itself is harmless.
  Block* block = other.block_;
  if (block) ++block->count;
  Release();
  block_ = block;
  return *this;
}

SharedString& SharedString::operator=(SharedString&& other) noexcept {
  // Without this check, moving a handle into itself would release its own block and leave it
  // empty.
  if (this != &other) {
    Release();
    block_ = other.block_;
    other.block_ = nullptr;
  }
  return *this;
}

void SharedString::Release() {
  if (!block_) return;
  // The block is freed with free, matching the malloc in NewBlock.
  if (--block_->count == 0) std::free(block_);
  block_ = nullptr;
}

SharedString SharedString::Concat(const SharedString& a, const SharedString& b) {
  size_t la = static_cast<size_t>(a.Length());
  size_t lb = static_cast<size_t>(b.Length());
  SharedString result;
  // Lengths come from strlen, and a handle without a block gives 0, so two empty inputs yield a
  // handle without a block.
  if (la + lb == 0 || la + lb >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return result;
  result.block_ = NewBlock(static_cast<int>(la + lb) + 1);
  if (!result.block_) return result;
  std::memcpy(result.block_->Text(), a.Text(), la);
  std::memcpy(result.block_->Text() + la, b.Text(), lb);
  result.block_->Text()[la + lb] = 0;
  return result;
}

SharedString SharedString::Format(const char* format, ...) {
  char buffer[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the full result would have had, which can exceed the buffer.
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return SharedString();
  buffer[sizeof buffer - 1] = 0;
  // A 1500-character result is clamped to n = 1023, so the constructor never reads past the
  // buffer.
  if (n > kFormatBufferSize - 1) n = kFormatBufferSize - 1;
  return SharedString(buffer, n);
}

SharedString SharedString::FromInt(int32_t value) { return Format("%d", static_cast<int>(value)); }

char* SharedString::Reserve(int n) {
  if (n < 0) n = 0;
  // Clamped so that n + 1 still fits in an int.
  if (n >= std::numeric_limits<int32_t>::max()) n = std::numeric_limits<int32_t>::max() - 1;
  // The old text is dropped first; if the allocation fails, the handle has no block and null is
  // returned.
  Release();
  block_ = NewBlock(n + 1);
  return block_ ? block_->Text() : nullptr;
}

void SharedString::MakeUnique() {
  if (!block_ || block_->count <= 1) return;
  // The copy keeps the same capacity, so the strlen + 1 bytes copied below always fit.
  Block* copy = NewBlock(block_->capacity);
  if (!copy) return;
  std::memcpy(copy->Text(), block_->Text(), std::strlen(block_->Text()) + 1);
  Release();
  block_ = copy;
}

char* SharedString::MutableText() {
  MakeUnique();
  // A block still shared here means the copy could not be made: writing would
  // change the other handles' text.
  if (!block_ || block_->count > 1) return nullptr;
  return block_->Text();
}

bool SharedString::EqualsNoCase(const char* text) const {
  // A null text compares as "".
  if (!text) text = "";
  return NameEquals(Text(), text, std::strlen(text), NameCase::NoCase);
}

SharedString FormatSize(uint32_t bytes) {
  // Each bound sits half a unit below where the rounded text would reach 10
  // (one decimal) or 1000 (no decimal) of its unit.
  if (bytes <= 999) return SharedString::Format("%d B", static_cast<int>(bytes));
  if (bytes <= 9727) return SharedString::Format("%.1f KB", bytes / 1024.0);
  // 1023487 / 1024 = 999.499 gives "999 KB"; 1023488 falls through to the next case and gives "1.0
  // MB".
  if (bytes <= 1023487) return SharedString::Format("%.0f KB", bytes / 1024.0);
  if (bytes <= 0x97FFFFu) return SharedString::Format("%.1f MB", bytes / 1048576.0);
  if (bytes <= 0x3E77FFFFu) return SharedString::Format("%.0f MB", bytes / 1048576.0);
  // The largest 32-bit value, 4294967295, gives "4.0 GB".
  return SharedString::Format("%.1f GB", bytes / 1073741824.0);
}
