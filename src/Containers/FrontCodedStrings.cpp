/*
 * Appends each string to a block as a shared-prefix count, a rest length and the remaining bytes.
 * Every 16th string is written with a shared count of 0, and its block and offset are noted. At
 * decodes forward from the nearest noted place, and ForEachWhile walks every string from the
 * first.
 */
#include "Containers/FrontCodedStrings.h"

#include <algorithm>

namespace {

// Writes 7 bits a byte, low bits first, with the high bit set while more bytes follow; 300 becomes
// 0xAC 0x02.
void PutCount(std::string& out, size_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// Reads PutCount's format back and leaves at just past the last byte read.
size_t GetCount(const std::string& in, size_t& at) {
  size_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    value |= static_cast<size_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return value;
  }
}

// shared, then the length of the rest, then the rest.
std::string Encoded(std::string_view text, size_t shared) {
  std::string out;
  PutCount(out, shared);
  PutCount(out, text.size() - shared);
  out.append(text.substr(shared));
  return out;
}

}  // namespace

size_t FrontCodedStrings::Add(std::string_view text) {
  size_t shared = 0;
  // At a restart, shared stays 0, so the string is stored whole and can be decoded without the one
  // before it.
  const bool restart = count_ % kRestart == 0;
  if (!restart) {
    const size_t most = std::min(text.size(), last_.size());
    while (shared < most && text[shared] == last_[shared]) ++shared;
  }
  const std::string encoded = Encoded(text, shared);
  // A string that does not fit in the block's remaining capacity starts a new block. That block
  // reserves at least the string's encoded size, so even an oversized string fits in one block.
  if (blocks_.empty() || blocks_.back().size() + encoded.size() > blocks_.back().capacity()) {
    blocks_.emplace_back();
    // A short list (a small bank's names) keeps a small first block.
    blocks_.back().reserve(
        std::max(blocks_.size() == 1 ? kFirstBlockSize : kBlockSize, encoded.size()));
  }
  std::string& block = blocks_.back();
  // The restart place is noted before appending, so it points at the start of this string.
  if (restart)
    restarts_.push_back(
        {static_cast<uint32_t>(blocks_.size() - 1), static_cast<uint32_t>(block.size())});
  block += encoded;
  last_.assign(text.data(), text.size());
  return count_++;
}

void FrontCodedStrings::DecodeOnto(Place& place, std::string& text) const {
  const std::string& block = blocks_[place.block];
  size_t at = place.offset;
  const size_t shared = GetCount(block, at);
  const size_t rest = GetCount(block, at);
  // Keeps the shared prefix of the previous string. With previous "dir/a.txt", shared 4 and rest
  // "b.bin", the result is "dir/b.bin".
  text.resize(std::min(shared, text.size()));
  text.append(block, at, rest);
  at += rest;
  // A string never spans blocks: one that did not fit began the next.
  if (at == block.size() && place.block + 1 < blocks_.size()) {
    ++place.block;
    at = 0;
  }
  place.offset = static_cast<uint32_t>(at);
}

std::string FrontCodedStrings::At(size_t i) const {
  std::string text;
  // For i = 37 this starts at restart 2 (string 32) and decodes strings 32 through 37.
  Place place = restarts_[i / kRestart];
  for (size_t j = i - i % kRestart; j <= i; ++j) DecodeOnto(place, text);
  return text;
}

void FrontCodedStrings::ForEach(const std::function<void(const std::string&)>& visit) const {
  ForEachWhile([&](const std::string& text) {
    visit(text);
    return true;
  });
}

void FrontCodedStrings::ForEachWhile(const std::function<bool(const std::string&)>& visit) const {
  // With no strings, restarts_ is empty and front() must not be read.
  if (count_ == 0) return;
  std::string text;
  Place place = restarts_.front();
  for (size_t i = 0; i < count_; ++i) {
    DecodeOnto(place, text);
    if (!visit(text)) return;
  }
}

void FrontCodedStrings::Clear() {
  count_ = 0;
  restarts_.clear();
  blocks_.clear();
  last_.clear();
  // clear() alone keeps the last string's allocation; shrinking releases it.
  last_.shrink_to_fit();
}
