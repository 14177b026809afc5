#pragma once
// A list of strings, each kept as the length it shares with the one before
// and the rest. Paths added in order (a folder's files, a file and its
// temporary name) share most of their bytes: a journal of tens of thousands
// of files keeps about 25 bytes a path instead of the whole path.
//
// Every 16th string is kept whole, and only its place is noted: reading one
// decodes at most 16, and the list spends half a byte a string on places.
// Strings are appended only, and read in any order.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

class FrontCodedStrings {
 public:
  // The new string's number.
  size_t Add(std::string_view text);
  std::string At(size_t i) const;
  // Every string in order, each decoded once.
  void ForEach(const std::function<void(const std::string&)>& visit) const;
  // The same, until visit answers false.
  void ForEachWhile(const std::function<bool(const std::string&)>& visit) const;
  size_t Size() const { return count_; }
  void Clear();

 private:
  static constexpr size_t kFirstBlockSize = 4 * 1024;
  static constexpr size_t kBlockSize = 64 * 1024;
  static constexpr size_t kRestart = 16;
  struct Place {
    uint32_t block;
    uint32_t offset;
  };
  // Decodes the string at place onto text, which holds the one before, and
  // moves place to the next string.
  void DecodeOnto(Place& place, std::string& text) const;

  size_t count_ = 0;
  std::deque<Place> restarts_;  // of strings 0, 16, 32, ...
  std::deque<std::string> blocks_;
  std::string last_;  // the string added last, whole
};
