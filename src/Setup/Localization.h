#pragma once
// Where the installer's texts come from. The string table installs itself
// here; without it no table is loaded and every text is empty.
#include <cstdint>
#include <string>
#include <vector>

class ITextSource {
 public:
  virtual ~ITextSource() = default;
  // Loads the table file at path as the table "global" (priority 0, cleared
  // first) with language as the preferred one; false when it could not be
  // loaded.
  virtual bool LoadGlobalTable(const std::string& path, const std::string& language) = 0;
  // The same for the table the package carries, read where it lies in
  // memory: no copy of it is written where another program could change it
  // before it is read.
  virtual bool LoadGlobalTableFromMemory(const unsigned char* data, uint32_t size,
                                         const std::string& language) = 0;
  // The raw text of a key; false when no table holds it.
  virtual bool Find(const std::string& key, std::string& text) = 0;
  // The language columns of the table loaded last, in its order.
  virtual std::vector<std::string> TableLanguages() { return {}; }
};

// The text source in use, or nullptr when none has been installed.
ITextSource* GTextSource();
// Installs a source (nullptr removes it) and returns the previous one.
ITextSource* SetTextSource(ITextSource* source);
