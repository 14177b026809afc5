#pragma once
// Bank archives: a header that lists named entries, then the entries' data
// back to back. QFBank reads a bank lying in a file, in a byte range of a
// file or in memory, and hands out one entry at a time as a file buffer;
// QIFStreamB reads such an entry as an ordinary input stream.
//
// Layout (little-endian): an optional header extension (an entry with an
// empty name and packing "sreV", then name/value string pairs ended by an
// empty name, then for an enciphered table int32 plain length, int32 stored
// length and the stored bytes), the entry table (each entry: name up to a
// zero byte, then packing, unpacked size, reserved, timestamp, stored size),
// a terminator entry with an empty name, and the data area. Offsets are not
// stored: each entry's data follows the previous one's.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Containers/FrontCodedStrings.h"
#include "Containers/NameHashTable.h"
#include "QStream/FileBuffer.h"
#include "QStream/QFileStream.h"
#include "QStream/QStream.h"
#include "Strings/SharedString.h"

// Packing methods: the four bytes in the file read as a little-endian value.
namespace BankPacking {
constexpr uint32_t kStored = 0;
constexpr uint32_t kLzss = 0x43707273;        // "srpC"
constexpr uint32_t kEnciphered = 0x456e6372;  // "rcnE"
constexpr uint32_t kExtension = 0x56657273;   // "sreV": the header extension entry
// "Span": the piece list of a file stored over several volumes
// (Package/SpannedFile.h); not unpacked by the bank itself.
constexpr uint32_t kSpanned = 0x6e617053;
}  // namespace BankPacking

// The longest entry name a bank may hold. Longer names are refused: the
// header after them could not be read reliably.
constexpr uint32_t kBankMaxNameLength = 1022;
// Bytes of the five numbers that follow each entry name.
constexpr uint32_t kBankEntryFieldsSize = 20;
// The entry length that means "the whole entry".
constexpr uint32_t kBankWholeEntry = 0xFFFFFFFE;

// One entry of a bank, as held in memory.
struct BankEntry {
  BankedString name;  // lower case
  uint32_t packing = BankPacking::kStored;
  uint32_t unpackedSize = 0;
  uint32_t offset = 0;  // of the data, from the bank's first byte
  uint32_t timestamp = 0;
  uint32_t storedSize = 0;
  bool plainFile = false;  // a loose file below the bank's prefix replaces the data

  bool Empty() const { return name.Empty(); }
  // Bytes the entry gives when read: the stored size for stored entries.
  uint32_t Size() const { return packing == BankPacking::kStored ? storedSize : unpackedSize; }
};

inline const char* NameKeyText(const BankEntry& entry) { return entry.name.Text(); }

struct BankProperty {
  SharedString name;
  SharedString value;
};

// A decoder of an enciphered entry table or entry, made by the factory that
// was registered under the encryption's name.
class IBankDecoder : public RefCount {
 public:
  // Fills dst with plainLength bytes taken from source; false when it cannot.
  virtual bool Decode(void* dst, uint32_t plainLength, QIStream& source) = 0;
};
using BankDecoderFactory = RefPtr<IBankDecoder> (*)();

// The process-wide list of encryptions. Fill it before any bank is read.
// A name already present keeps its first factory ("Ecryption %s already
// registered"); names are compared without regard to case.
bool RegisterEncryption(const char* name, BankDecoderFactory factory);
bool UnregisterEncryption(const char* name);
// A new decoder, or none ("Unknown encryption %s").
RefPtr<IBankDecoder> FindEncryption(const char* name);

// True when a name taken from a bank stays below the directory it is taken
// relative to: not empty, not absolute, no drive or stream colon, no ".."
// component ("\" and "/" both separate components).
bool IsSafeBankPath(const char* path);

class QFBank {
 public:
  QFBank();
  ~QFBank();
  QFBank(const QFBank&) = delete;
  QFBank& operator=(const QFBank&) = delete;

  // The whole file, or its byte range [start, start + size) when size is not
  // 0. Reads the header extension. False when the file does not exist or its
  // buffer cannot be set up.
  bool Open(const char* fileName, uint32_t start = 0, uint32_t size = 0);
  // A buffer that already holds the bank (a data resource); no file name.
  bool OpenFromBuffer(RefPtr<IFileBuffer> buffer);
  // Parses the entry table once; true at once when already done, false when
  // the bank failed or its header is damaged.
  bool LoadHeader();
  // The entry with that name, compared in lower case; the empty entry when
  // there is none. Loads the header first.
  BankEntry FindEntry(const char* name);
  // The entry's bytes, unpacked, restricted to [offset, offset + length) of
  // them; none when the entry is missing or cannot be read. The buffer keeps
  // its own reference to the bank's data.
  RefPtr<IFileBuffer> OpenEntryBuffer(const char* name, uint32_t offset = 0,
                                      uint32_t length = kBankWholeEntry);
  // Every entry, bucket by bucket and in insertion order within a bucket.
  void ForEachEntry(void (*callback)(const BankEntry& entry, void* context), void* context);
  template <class F>
  void ForEachEntry(F&& f) {
    if (LoadHeader()) entries_.ForEach([&](const StoredEntry& entry) { f(Materialize(entry)); });
  }
  // A property of the header extension; empty when absent.
  SharedString Property(const char* name) const;
  // Forgets the entries and releases the data; the bank can be opened again.
  void Close();

  const SharedString& FileName() const { return fileName_; }
  // From the "prefix" property, with a backslash appended; empty by default.
  const SharedString& Prefix() const { return prefix_; }
  // The properties other than the prefix, in file order.
  const std::vector<BankProperty>& Properties() const { return properties_; }
  bool IsLoaded() const { return loaded_; }
  bool IsFailed() const { return failed_; }
  // The header claims more data than the bank holds.
  bool IsDataShort() const { return dataShort_; }
  // Where the data area begins, after LoadHeader.
  uint32_t DataStart() const { return dataStart_; }
  // Bytes of the bank; 0 before an open.
  uint32_t Size() const { return data_ ? data_->GetSize() : 0; }
  RefPtr<IFileBuffer> Data() const { return data_; }
  int EntryCount() const { return entries_.Count(); }
  int BucketCount() const { return entries_.BucketCount(); }
  int BucketCapacity(int bucket) const { return entries_.BucketCapacity(bucket); }

 private:
  struct RawEntry;
  struct Table;
  // An entry as the bank keeps it. The names are front-coded in names_: a
  // volume of tens of thousands of files shares most of each path with the
  // one before, and would otherwise keep every path whole. The hash of the
  // (lower-case) name lets a lookup decode one name only.
  struct StoredEntry {
    uint32_t name = 0;  // number in names_
    uint32_t hash = 0;  // NameHash, without regard to case
    uint32_t packing = BankPacking::kStored;
    uint32_t unpackedSize = 0;
    uint32_t offset = 0;
    uint32_t timestamp = 0;
    uint32_t storedSize = 0;
    bool plainFile = false;
  };
  struct StoredName {
    const FrontCodedStrings* names;
    std::string operator()(const StoredEntry& entry) const { return names->At(entry.name); }
  };
  BankEntry Materialize(const StoredEntry& entry) const;

  bool SetData();
  bool ReadExtension();
  bool ReadTable(QIStream& in, uint64_t& total, Table& table);
  bool ReadEncipheredTable(QIStream& in, uint64_t& total, Table& table);
  void AddEntries(Table& table, uint32_t dataStart);
  bool Reject(const char* format);
  const StoredEntry* Lookup(const char* name) const;
  StoredEntry* Lookup(const char* name);
  RefPtr<IFileBuffer> Unpack(const BankEntry& entry);
  RefPtr<IFileBuffer> OpenPlainFile(const BankEntry& entry);
  void FindPlainFiles();
  void FindPlainFilesIn(const std::string& directory, const std::string& relative, int depth);

  SharedString fileName_;
  SharedString prefix_;
  FrontCodedStrings names_;
  NameHashTable<StoredEntry, StoredName> entries_;
  std::vector<BankProperty> properties_;
  // Paths of the loose files that replace entries, as found on disk.
  NameHashTable<NamePair<std::string, std::string>> plainFiles_;
  RefPtr<IFileBuffer> data_;
  uint32_t dataStart_ = 0;
  bool loaded_ = false;
  bool failed_ = true;
  bool dataShort_ = false;
};

// An input stream over one bank entry.
class QIFStreamB : public QIStreamDataSource {
 public:
  QIFStreamB() = default;
  // Reads bank.OpenEntryBuffer(name, offset, length) from its start. When the
  // entry cannot be had the stream reads an error buffer and is failed (with
  // LSNoEntry), so every read gives 0 bytes; false then.
  bool Open(QFBank& bank, const char* name, uint32_t offset = 0, uint32_t length = kBankWholeEntry);
};
