#include "Containers/FrontCodedStrings.h"

#include <algorithm>

namespace {

void PutCount(std::string& out, size_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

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
  if (places_.size() % kRestart != 0) {
    const size_t most = std::min(text.size(), last_.size());
    while (shared < most && text[shared] == last_[shared]) ++shared;
  }
  const std::string encoded = Encoded(text, shared);
  if (blocks_.empty() || blocks_.back().size() + encoded.size() > blocks_.back().capacity()) {
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(kBlockSize, encoded.size()));
  }
  std::string& block = blocks_.back();
  places_.push_back(
      {static_cast<uint32_t>(blocks_.size() - 1), static_cast<uint32_t>(block.size())});
  block += encoded;
  last_.assign(text.data(), text.size());
  return places_.size() - 1;
}

void FrontCodedStrings::DecodeOnto(const Place& place, std::string& text) const {
  const std::string& block = blocks_[place.block];
  size_t at = place.offset;
  const size_t shared = GetCount(block, at);
  const size_t rest = GetCount(block, at);
  text.resize(std::min(shared, text.size()));
  text.append(block, at, rest);
}

std::string FrontCodedStrings::At(size_t i) const {
  std::string text;
  for (size_t j = i - i % kRestart; j <= i; ++j) DecodeOnto(places_[j], text);
  return text;
}

void FrontCodedStrings::ForEach(const std::function<void(const std::string&)>& visit) const {
  std::string text;
  for (const Place& place : places_) {
    DecodeOnto(place, text);
    visit(text);
  }
}

void FrontCodedStrings::Clear() {
  places_.clear();
  blocks_.clear();
  last_.clear();
  last_.shrink_to_fit();
}
