#pragma once
// Named files kept in memory, read through the entry interface that banks
// implement: lets the preprocessor and the string table run without disk.
#include <map>
#include <memory>
#include <string>

#include "PreprocC/EntrySource.h"

class MemoryEntries : public IEntrySource {
 public:
  std::map<std::string, std::string> files;

  bool EntryExists(const char* name) override { return files.count(name) > 0; }
  std::unique_ptr<QIStream> OpenEntry(const char* name) override {
    auto it = files.find(name);
    if (it == files.end()) return nullptr;
    return std::make_unique<QIStrStream>(it->second.data(),
                                         static_cast<uint32_t>(it->second.size()));
  }
};
