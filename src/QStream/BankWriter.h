#pragma once
// Writes bank archives (the format QFBank reads): stored and LZSS entries in
// the order they were added, and a header extension with the properties
// when there are any. Files are read only while the bank is written, one at
// a time, so a bank of any number of files needs little memory.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Containers/NameHashTable.h"
#include "QStream/QStream.h"

class BankWriter {
 public:
  // Spanned: bytes kept as they are under the packing of a piece list
  // (Package/SpannedFile.h), for AddData.
  enum class Packing { Stored, Lzss, Spanned };

  BankWriter();
  ~BankWriter();
  BankWriter(const BankWriter&) = delete;
  BankWriter& operator=(const BankWriter&) = delete;

  // Adds the file at path under name ("/" becomes "\"); its bytes are read
  // when the bank is written, its timestamp now. False (see Error) when the
  // name is not a safe relative path of 1 to 1022 bytes, is already taken
  // (names compare without regard to case), or the file cannot be opened.
  bool AddFile(const char* name, const char* path, Packing packing = Packing::Stored);
  // Adds size bytes of the file at path from byte start on, stored: one
  // piece of a file larger than a bank (the file may pass 4 GiB).
  bool AddFileRange(const char* name, const char* path, uint64_t start, uint32_t size,
                    uint32_t timestamp);
  // Adds bytes held by the writer.
  bool AddData(const char* name, const std::string& bytes, Packing packing = Packing::Stored,
               uint32_t timestamp = 0);
  // A property of the header extension; a second value for a name replaces
  // the first. "encryption" is refused: this writer enciphers nothing.
  bool SetProperty(const char* name, const char* value);
  // The "prefix" property (written without a trailing backslash).
  bool SetPrefix(const char* prefix);

  // Writes the bank at out's current position; offsets are counted from
  // there. False when a file cannot be read whole, the bank would pass 4 GiB,
  // or out fails.
  bool Write(QOStream& out);
  bool WriteFile(const char* path);
  bool WriteToMemory(std::string& bytes);

  size_t EntryCount() const;
  // Why the last call failed.
  const std::string& Error() const { return error_; }

 private:
  struct Entry;
  bool AddEntry(Entry entry);
  bool Fail(const std::string& message);
  std::string Header() const;
  bool WriteEntryData(QOStream& out, Entry& entry);
  bool WriteRangeData(QOStream& out, Entry& entry);

  std::vector<Entry> entries_;
  NameHashTable<std::string> names_;  // the entry names, to refuse one used twice
  std::vector<std::pair<std::string, std::string>> properties_;
  std::string error_;
};
