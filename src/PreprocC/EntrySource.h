#pragma once
// A set of named entries that can be read as streams: what the bank variants
// of the preprocessor and of the string table read from. The bank reader
// plugs in behind this.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "QStream/QStream.h"

class IEntrySource {
 public:
  virtual ~IEntrySource() = default;
  // True when the set holds an entry of this name.
  virtual bool EntryExists(const char* name) = 0;
  // A stream over the entry at its first byte, or null when there is none.
  virtual std::unique_ptr<QIStream> OpenEntry(const char* name) = 0;
};

// One named entry over bytes that lie in memory (a data resource of the
// running program): read where they lie, never copied to a file first.
class MemoryEntrySource : public IEntrySource {
 public:
  // The caller keeps the bytes alive and unchanged while entries are read.
  MemoryEntrySource(std::string name, const unsigned char* data, uint32_t size)
      : name_(std::move(name)), data_(data), size_(size) {}
  bool EntryExists(const char* name) override { return name_ == name; }
  std::unique_ptr<QIStream> OpenEntry(const char* name) override {
    if (!EntryExists(name)) return nullptr;
    return std::unique_ptr<QIStream>(new QIStrStream(data_, size_));
  }

 private:
  std::string name_;
  const unsigned char* data_;
  uint32_t size_;
};
