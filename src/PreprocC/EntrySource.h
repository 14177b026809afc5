#pragma once
// A set of named entries that can be read as streams: what the bank variants
// of the preprocessor and of the string table read from. The bank reader
// plugs in behind this.

#include <memory>

#include "QStream/QStream.h"

class IEntrySource {
 public:
  virtual ~IEntrySource() = default;
  // True when the set holds an entry of this name.
  virtual bool EntryExists(const char* name) = 0;
  // A stream over the entry at its first byte, or null when there is none.
  virtual std::unique_ptr<QIStream> OpenEntry(const char* name) = 0;
};
