#include <cstdlib>

#include "Common/AppFrame.h"
#include "Strings/SharedString.h"

namespace {

struct BlockKey {
  const char* operator()(const SharedString::Block* block) const { return block->Text(); }
};

// Set when a process-wide bank has been destroyed at exit, so that handles
// released later no longer reach it.
bool gExactBankGone = false;
bool gNoCaseBankGone = false;

}  // namespace

struct RStringBank::Table {
  explicit Table(NameCase nameCase)
      : blocks(RStringBank::kInitialBuckets, nameCase, /*freeStorageWhenEmpty=*/true) {}
  NameHashTable<SharedString::Block*, BlockKey> blocks;
};

RStringBank::RStringBank(NameCase nameCase) : RStringBank(nameCase, nullptr) {}

RStringBank::RStringBank(NameCase nameCase, bool* goneFlag)
    : nameCase_(nameCase), goneFlag_(goneFlag), table_(new Table(nameCase)) {}

RStringBank::~RStringBank() {
  GAppFrame()->LogF("RStringBank destruct");
  table_->blocks.ForEach([](SharedString::Block* block) {
    if (block->count > 1)
      GAppFrame()->ErrorF("Error: String %s late release (%d)", block->Text(),
                          static_cast<int>(block->count));
  });
  // Drop the bank's references; blocks still held elsewhere live on with their handles.
  table_->blocks.ForEach([](SharedString::Block* block) {
    if (--block->count == 0) std::free(block);
  });
  table_->blocks.Clear();
  if (goneFlag_) *goneFlag_ = true;
}

SharedString RStringBank::Enter(const char* text, size_t length) {
  SharedString handle;
  if (!text || length == 0) return handle;
  const void* zero = std::memchr(text, 0, length);
  if (zero) length = static_cast<size_t>(static_cast<const char*>(zero) - text);
  if (length == 0) return handle;
  if (SharedString::Block** found = table_->blocks.Find(text, length)) {
    handle.block_ = *found;
    ++handle.block_->count;
    return handle;
  }
  SharedString::Block* block = SharedString::NewBlock(text, length);
  if (!block) return handle;
  table_->blocks.Insert(block);  // the bank's reference
  handle.block_ = block;
  ++block->count;
  return handle;
}

void RStringBank::Release(SharedString& handle) {
  SharedString::Block* block = handle.block_;
  if (!block) return;
  // The bank and this handle: the last user goes, so the block leaves the bank.
  if (block->count == 2 && table_->blocks.RemoveIf(block->Text(), [block](SharedString::Block* b) {
        return b == block;
      }))
    --block->count;
  handle.Release();
}

int RStringBank::Count() const { return table_->blocks.Count(); }
int RStringBank::BucketCount() const { return table_->blocks.BucketCount(); }
bool RStringBank::HasBucketStorage() const { return table_->blocks.HasStorage(); }
bool RStringBank::Contains(const char* text) const { return table_->blocks.Contains(text); }

RStringBank* RStringBank::Process(NameCase nameCase) {
  // Made on first use, so that no static initialisation order can reach a
  // bank before it exists; destroyed at exit after every later-made static.
  if (nameCase == NameCase::Exact) {
    if (gExactBankGone) return nullptr;
    static RStringBank exact(NameCase::Exact, &gExactBankGone);
    return &exact;
  }
  if (gNoCaseBankGone) return nullptr;
  static RStringBank noCase(NameCase::NoCase, &gNoCaseBankGone);
  return &noCase;
}
