/*
 * Reads a bank: a header table of entries (name, packing, unpacked size, timestamp, stored size)
 * followed by a data area. An optional first entry with an empty name opens a list of properties,
 * then a plain or enciphered table. Open or OpenFromBuffer reads only those properties. LoadHeader
 * runs lazily from FindEntry, ForEachEntry and OpenEntryBuffer and builds the name table once,
 * guarded by failed_ and loaded_. Entries are then served as slices of the data, as LZSS-unpacked
 * or decoder-unpacked memory, or as loose files found below the bank's prefix, which take
 * precedence.
 */
#include "QStream/QBank.h"

#include <algorithm>
#include <cstring>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "QStream/Lzss.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"

namespace {

constexpr int kInitialBuckets = 15;
// Source position of internal errors, without the build's directories.
const char kSourceFile[] = "QStream/QBank.cpp";
// Lookups use at most this many characters of a name.
constexpr size_t kLookupNameLength = 1023;
// Loose-file directories deeper than this are not searched (a link loop
// would otherwise never end).
constexpr int kMaxPlainFileDepth = 32;

// Reject fills %s with the bank's file name.
const char kHeaderDamaged[] = "Bank header damaged '%s'.";
const char kNameTooLong[] = "Entry name too long in bank '%s'.";

// Little-endian: bytes 00 01 00 00 give 256.
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The most bytes an LZSS stream of storedSize bytes can unpack to: a flag
// byte and eight two-byte matches of 18 bytes each give 144 bytes per 17.
uint64_t LzssLimit(uint32_t storedSize) {
  // With storedSize 34 this gives (2 + 1) * 144 = 432. The +1 lets a final partial group through,
  // so even 0 stored bytes allow 144.
  return (static_cast<uint64_t>(storedSize) / 17 + 1) * 144;
}

// The same bound for enciphered data, whose decoder is not ours: generous,
// but it keeps a damaged size from asking for gigabytes.
uint64_t CipherLimit(uint32_t storedSize) { return static_cast<uint64_t>(storedSize) * 64 + 65536; }

// Saturates rather than wrapping: 0x100000005 becomes 0xFFFFFFFF.
uint32_t Clamp32(uint64_t value) {
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// The buffer, restricted to [offset, offset + length) unless that is all of it.
RefPtr<IFileBuffer> Restrict(RefPtr<IFileBuffer> buffer, uint32_t offset, uint32_t length) {
  // Offset 0 with a length at least the buffer's size means the whole buffer, so no wrapper is
  // made.
  if (offset != 0 || length < buffer->GetSize()) return new FileBufferSub(buffer, offset, length);
  return buffer;
}

// --- encryption registry ---------------------------------------------------

struct EncryptionSlot {
  std::string name;
  BankDecoderFactory factory;
};

// One list shared by every bank, created on first use.
std::vector<EncryptionSlot>& Encryptions() {
  static std::vector<EncryptionSlot> slots;
  return slots;
}

// Case-insensitive linear search that returns the first match.
EncryptionSlot* FindSlot(const char* name) {
  for (EncryptionSlot& slot : Encryptions())
    if (EqualsNoCase(slot.name, name)) return &slot;
  return nullptr;
}

}  // namespace

// A null name is registered as the empty name. A name already present, compared without case, is
// refused and the first registration stays.
bool RegisterEncryption(const char* name, BankDecoderFactory factory) {
  if (!name) name = "";
  if (FindSlot(name)) {
    GAppFrame()->WarningF("Ecryption %s already registered", name);
    return false;
  }
  Encryptions().push_back({name, factory});
  return true;
}

// Removes only the first case-insensitive match and reports whether there was one.
bool UnregisterEncryption(const char* name) {
  std::vector<EncryptionSlot>& slots = Encryptions();
  for (auto it = slots.begin(); it != slots.end(); ++it) {
    if (EqualsNoCase(it->name, name ? name : "")) {
      slots.erase(it);
      return true;
    }
  }
  return false;
}

// A slot without a factory counts as unknown. The factory is called on each lookup, and failure
// logs an error and returns an empty reference.
RefPtr<IBankDecoder> FindEncryption(const char* name) {
  if (!name) name = "";
  const EncryptionSlot* slot = FindSlot(name);
  if (!slot || !slot->factory) {
    GAppFrame()->ErrorF("Unknown encryption %s", name);
    return RefPtr<IBankDecoder>();
  }
  return slot->factory();
}

// Refuses null, empty and rooted paths, anything with a colon, and any component of only dots and
// spaces. So "a\..\b" and "a\. \b" fail while "a\.x" passes. An empty component such as the one in
// "a\\b" is not refused.
bool IsSafeBankPath(const char* path) {
  if (!path || !*path || WindowsPath::IsSeparator(path[0])) return false;
  if (std::strchr(path, ':')) return false;
  const char* p = path;
  while (*p) {
    const char* end = p;
    while (*end && *end != '\\' && *end != '/') ++end;
    // Windows drops trailing dots and spaces from a component, so any
    // component made of them alone could mean the parent.
    bool dotsOnly = end > p;
    for (const char* c = p; c < end; ++c)
      if (*c != '.' && *c != ' ') dotsOnly = false;
    if (dotsOnly) return false;
    // Step over the separator, or stay on the terminating zero so the loop ends; a trailing
    // separator is accepted.
    p = *end ? end + 1 : end;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Reading the header

struct QFBank::RawEntry {
  // Start of this entry's name within the shared names string.
  uint32_t nameOffset = 0;  // into the names read
  uint32_t nameLength = 0;
  uint32_t packing = 0;
  uint32_t unpackedSize = 0;
  uint32_t timestamp = 0;
  uint32_t storedSize = 0;
  // Running sum of the stored sizes before this entry, not the value in the file.
  uint64_t offset = 0;  // from the start of the data area
};

// The entries in their final form as they are read, names in lower case
// and offsets from the data area's start until it is known: no second copy
// of every name while the table is built (megabytes for 20,000 files).
struct QFBank::Table {
  std::vector<StoredEntry> entries;
  // Its stored size is already part of the total, and LoadHeader tests it with IsExtension.
  RawEntry stop;  // the entry with the empty name that ended the table
};

namespace {

enum class EntryRead { kOk, kCut, kNameTooLong };

// One entry: the name is appended to names. Everything read is bounded by
// the stream's bytes, and a name by kBankMaxNameLength.
template <class Raw>
EntryRead ReadEntry(QIStream& in, std::string& names, Raw& entry) {
  // Names accumulate in one string, so an entry keeps only its start and length there.
  entry.nameOffset = static_cast<uint32_t>(names.size());
  uint32_t length = 0;
  for (;;) {
    const int32_t c = in.Get();
    // A negative Get means the stream ended inside the name.
    if (c < 0) return EntryRead::kCut;
    if (c == 0) break;
    // Checked before appending, so a name of exactly kBankMaxNameLength characters is accepted.
    if (length >= kBankMaxNameLength) return EntryRead::kNameTooLong;
    names.push_back(static_cast<char>(c));
    ++length;
  }
  entry.nameLength = length;
  unsigned char fields[kBankEntryFieldsSize];
  if (in.Read(fields, kBankEntryFieldsSize) != static_cast<int32_t>(kBankEntryFieldsSize))
    return EntryRead::kCut;
  // Field layout: packing at 0, unpacked size at 4, reserved at 8, timestamp at 12, stored size at
  // 16.
  entry.packing = Le32(fields);
  entry.unpackedSize = Le32(fields + 4);
  // fields + 8: reserved; the offset is worked out instead.
  entry.timestamp = Le32(fields + 12);
  entry.storedSize = Le32(fields + 16);
  return EntryRead::kOk;
}

// Marks the extension entry: empty name, kExtension packing, and zero timestamp and stored size.
template <class Raw>
bool IsExtension(const Raw& entry) {
  return entry.nameLength == 0 && entry.packing == BankPacking::kExtension &&
         entry.timestamp == 0 && entry.storedSize == 0;
}

// A string up to its zero byte; false when the stream ends first.
bool ReadString(QIStream& in, std::string& text) {
  // The zero terminator is consumed but not stored. An empty result means the terminating empty
  // name.
  text.clear();
  for (;;) {
    const int32_t c = in.Get();
    if (c < 0) return false;
    if (c == 0) return true;
    text.push_back(static_cast<char>(c));
  }
}

// Skips name/value pairs up to the empty name; false when the stream ends first.
bool SkipProperties(QIStream& in) {
  std::string name, value;
  for (;;) {
    if (!ReadString(in, name)) return false;
    if (name.empty()) return true;
    if (!ReadString(in, value)) return false;
  }
}

}  // namespace

// Entries are found by case-insensitive hash and hold indices into names_, which is why every
// reset clears both.
QFBank::QFBank()
    : entries_(NameTableOptions{kInitialBuckets, NameCase::NoCase, false}, StoredName{&names_}),
      plainFiles_(1, NameCase::NoCase) {}

QFBank::~QFBank() = default;

// Leaves failed_ set, so LoadHeader refuses until a later Open or OpenFromBuffer succeeds.
void QFBank::Close() {
  entries_.Clear();
  names_.Clear();
  plainFiles_.Clear();
  properties_.clear();
  prefix_ = SharedString();
  fileName_ = SharedString();
  data_.Reset();
  dataStart_ = 0;
  loaded_ = false;
  failed_ = true;
  dataShort_ = false;
}

// Clears the lookup tables but keeps data_ and the properties already read.
bool QFBank::Reject(const char* format) {
  GAppFrame()->ErrorF(format, fileName_.Text());
  entries_.Clear();
  names_.Clear();
  plainFiles_.Clear();
  loaded_ = false;
  failed_ = true;
  return false;
}

// With size 0 no buffer is made here and start is unused; SetData later maps the whole file.
bool QFBank::Open(const char* fileName, uint32_t start, uint32_t size) {
  Close();
  if (!fileName || !FileExists(fileName)) {
    GAppFrame()->ErrorF("Cannot open file '%s'", fileName ? fileName : "");
    return false;
  }
  fileName_ = fileName;
  failed_ = false;
  if (size != 0) {
    GAppFrame()->LogF("Load bank %s", fileName);
    RefPtr<IFileBuffer> whole(new FileBufferLoading(fileName));
    data_ = new FileBufferSub(whole, start, size);
    if (data_->IsError()) {
      GAppFrame()->ErrorF("Error opening bank %s", fileName);
      data_.Reset();
      failed_ = true;
      return false;
    }
  }
  return ReadExtension();
}

bool QFBank::OpenFromBuffer(RefPtr<IFileBuffer> buffer) {
  Close();
  if (!buffer || buffer->IsError()) {
    // fileName_ was cleared by Close, so the message names no file.
    GAppFrame()->ErrorF("Error opening bank %s", "");
    return false;
  }
  data_ = std::move(buffer);
  failed_ = false;
  return ReadExtension();
}

// Makes the data buffer from fileName_ only when Open did not already supply one.
bool QFBank::SetData() {
  if (data_) return true;
  GAppFrame()->LogF("Load bank %s", fileName_.Text());
  data_ = new FileBufferLoading(fileName_.Text());
  if (data_->IsError()) {
    GAppFrame()->ErrorF("Error opening bank %s", fileName_.Text());
    data_.Reset();
    failed_ = true;
    return false;
  }
  return true;
}

// Reads just the first entry from the start of the data. Only when it is the extension entry are
// the properties parsed.
bool QFBank::ReadExtension() {
  if (!SetData()) return false;
  QIStreamDataSource in;
  in.SetSource(data_);
  std::string names;
  RawEntry first;
  switch (ReadEntry(in, names, first)) {
    case EntryRead::kNameTooLong:
      return Reject(kNameTooLong);
    case EntryRead::kCut:
      // Too short for an extension; reading the table says what is wrong.
      return true;
    case EntryRead::kOk:
      break;
  }
  // An ordinary first entry means the bank has no properties.
  if (!IsExtension(first)) return true;
  std::string name, value;
  for (;;) {
    if (!ReadString(in, name)) return Reject(kHeaderDamaged);
    if (name.empty()) return true;
    if (!ReadString(in, value)) return Reject(kHeaderDamaged);
    // Only the first non-empty prefix is kept, with a backslash appended, so "data" becomes
    // "data\". Every other pair is kept in order, duplicates included; Property returns the first.
    if (EqualsNoCase(name, "prefix")) {
      // Only the first prefix counts; an empty one would name the root.
      if (prefix_.Empty() && !value.empty()) prefix_ = SharedString(value + "\\");
      continue;
    }
    properties_.push_back({SharedString(name), SharedString(value)});
  }
}

// Clears the entries and names_ on every call, so the second call in LoadHeader starts afresh.
// total keeps growing across calls, including the stop entry's stored size.
bool QFBank::ReadTable(QIStream& in, uint64_t& total, Table& table) {
  table.entries.clear();
  names_.Clear();
  std::string name;
  for (;;) {
    RawEntry entry;
    name.clear();
    switch (ReadEntry(in, name, entry)) {
      case EntryRead::kNameTooLong:
        return Reject(kNameTooLong);
      case EntryRead::kCut:
        return Reject(kHeaderDamaged);
      case EntryRead::kOk:
        break;
    }
    entry.offset = total;
    total += entry.storedSize;
    if (entry.nameLength == 0) {
      table.stop = entry;
      return true;
    }
    // Stored names are lower-cased ASCII; lookups still compare without case.
    for (char& c : name) c = LowerAscii(c);
    StoredEntry banked;
    banked.name = static_cast<uint32_t>(names_.Add(name));
    banked.hash = NameHash(name.data(), name.size(), NameCase::NoCase);
    banked.packing = entry.packing;
    banked.unpackedSize = entry.unpackedSize;
    // Past 4 GiB the offset is clamped now as it would be once the data
    // area's start is added.
    banked.offset = Clamp32(entry.offset);
    banked.timestamp = entry.timestamp;
    banked.storedSize = entry.storedSize;
    table.entries.push_back(banked);
  }
}

// Expects two little-endian lengths, plain then stored, followed by the stored bytes. Both must be
// non-negative, and the stored length must fit in what the data has left.
bool QFBank::ReadEncipheredTable(QIStream& in, uint64_t& total, Table& table) {
  unsigned char lengths[8];
  if (in.Read(lengths, 8) != 8) return Reject(kHeaderDamaged);
  const int32_t plainLength = static_cast<int32_t>(Le32(lengths));
  const int32_t storedLength = static_cast<int32_t>(Le32(lengths + 4));
  // TellG is capped at the size so the subtraction cannot wrap.
  const uint32_t left = data_->GetSize() - std::min(in.TellG(), data_->GetSize());
  if (plainLength < 0 || storedLength < 0 || static_cast<uint32_t>(storedLength) > left)
    return Reject(kHeaderDamaged);
  Buffer<char> stored(static_cast<uint32_t>(storedLength));
  if (stored.size != static_cast<uint32_t>(storedLength) ||
      in.Read(stored.data, storedLength) != storedLength)
    return Reject(kHeaderDamaged);
  table.entries.clear();
  RefPtr<IBankDecoder> decoder = FindEncryption(Property("encryption").Text());
  // FindEncryption has already logged the unknown name; the bank then opens with no entries.
  if (!decoder) return true;  // no entries
  const uint32_t plainSize = static_cast<uint32_t>(plainLength);
  // Checked only after the decoder is known, so a damaged plain length cannot force a huge
  // allocation.
  if (plainSize > CipherLimit(stored.size)) return Reject(kHeaderDamaged);
  Buffer<char> plain(plainSize);
  QIStrStream source(stored.data, stored.size);
  if (plain.size != plainSize || !decoder->Decode(plain.data, plainSize, source))
    return Reject(kHeaderDamaged);
  QIStrStream tableIn(plain.data, plain.size);
  return ReadTable(tableIn, total, table);
}

void QFBank::AddEntries(Table& table, uint32_t dataStart) {
  entries_.Reserve(static_cast<int>(table.entries.size()));
  for (StoredEntry& entry : table.entries) {
    // Adds the data area's start, saturating at 4 GiB.
    entry.offset = Clamp32(static_cast<uint64_t>(entry.offset) + dataStart);
    // A name given twice: the later entry replaces the earlier in its place.
    // Names are compared (decoded) only where their hashes agree.
    StoredEntry* present = entries_.FindHashed(entry.hash, [&](const StoredEntry& other) {
      return other.hash == entry.hash && names_.At(other.name) == names_.At(entry.name);
    });
    if (present)
      *present = entry;
    else
      entries_.InsertAbsent(entry, entry.hash);
  }
  // Swapping with an empty vector also frees its capacity, which clear would keep.
  std::vector<StoredEntry>().swap(table.entries);
}

// Runs once per open: failed_ blocks it, and loaded_ makes repeat calls free. The table is read
// again from the start of the data.
bool QFBank::LoadHeader() {
  if (failed_) return false;
  if (loaded_) return true;
  entries_.Clear();
  names_.Clear();
  plainFiles_.Clear();
  dataShort_ = false;
  if (!SetData()) return false;

  QIStreamDataSource in;
  in.SetSource(data_);
  uint64_t total = 0;
  Table table;
  if (!ReadTable(in, total, table)) return false;
  // An empty first table ended by the extension entry means properties follow, then the real
  // table.
  if (table.entries.empty() && IsExtension(table.stop)) {
    if (!SkipProperties(in)) return Reject(kHeaderDamaged);
    const bool ok = Property("encryption").Empty() ? ReadTable(in, total, table)
                                                   : ReadEncipheredTable(in, total, table);
    if (!ok) return false;
  }
  // The data area starts where the stream stands after the last table, including any enciphered
  // block.
  dataStart_ = in.TellG();
  AddEntries(table, dataStart_);

  // A short data area is only flagged; entries still load, and Unpack deals with reads that come
  // up short.
  if (dataStart_ + total > data_->GetSize()) {
    dataShort_ = true;
    GAppFrame()->ErrorF("Data file too short '%s'.", fileName_.Text());
  }
  // Must follow AddEntries because it looks up existing entries.
  FindPlainFiles();
  entries_.ShrinkBuckets();
  loaded_ = true;
  return true;
}

// ---------------------------------------------------------------------------
// Loose files below the prefix

void QFBank::FindPlainFiles() {
  if (prefix_.Empty()) return;
  std::string directory = prefix_.Str();
  // Drops the backslash ReadExtension appended.
  directory.pop_back();  // the backslash that was appended
  // The prefix comes from the bank: it may not lead outside the working
  // directory.
  if (!IsSafeBankPath(directory.c_str())) {
    GAppFrame()->WarningF("Bank prefix %s ignored for loose files", prefix_.Text());
    return;
  }
  FindPlainFilesIn(directory, std::string(), 0);
}

// Entries are sorted by name so the first matching file wins in a fixed order. Directories deeper
// than the limit are skipped, and only files whose relative backslash path names a bank entry are
// used.
void QFBank::FindPlainFilesIn(const std::string& directory, const std::string& relative,
                              int depth) {
  std::vector<FileOps::DirEntry> list;
  if (!FileOps::ListDirectory(directory, list)) return;
  std::sort(list.begin(), list.end(),
            [](const FileOps::DirEntry& a, const FileOps::DirEntry& b) { return a.name < b.name; });
  for (const FileOps::DirEntry& item : list) {
    const std::string path = directory + "\\" + item.name;
    const std::string name = relative.empty() ? item.name : relative + "\\" + item.name;
    if (item.isDirectory) {
      if (depth < kMaxPlainFileDepth) FindPlainFilesIn(path, name, depth + 1);
      continue;
    }
    StoredEntry* entry = Lookup(name.c_str());
    // plainFile set means the entry is already mapped, so a later match is ignored.
    if (!entry || entry->plainFile) continue;
    entry->plainFile = true;
    // Keyed by the lower-cased banked name, the same key OpenPlainFile looks up.
    const std::string banked = names_.At(entry->name);
    plainFiles_.InsertOrReplace({banked, path});
    GAppFrame()->LogF("Plain file version of %s used", banked.c_str());
  }
}

RefPtr<IFileBuffer> QFBank::OpenPlainFile(const BankEntry& entry) {
  // Without a mapping the path is built as prefix plus name.
  const auto* found = plainFiles_.Find(entry.name.Text());
  const std::string path = found ? found->value : prefix_.Str() + entry.name.Str();
  RefPtr<IFileBuffer> file(new FileBufferLoading(path.c_str()));
  // An empty result lets OpenEntryBuffer fall back to the bank's own data.
  if (file->IsError()) return RefPtr<IFileBuffer>();
  return file;
}

// ---------------------------------------------------------------------------
// Entries

const QFBank::StoredEntry* QFBank::Lookup(const char* name) const {
  // Both the hash and the comparison use at most kLookupNameLength characters, so longer names
  // match on their prefix.
  if (!name) return nullptr;
  size_t length = 0;
  while (length < kLookupNameLength && name[length]) ++length;
  const uint32_t hash = NameHash(name, length, NameCase::NoCase);
  return entries_.FindHashed(hash, [&](const StoredEntry& entry) {
    return entry.hash == hash &&
           NameEquals(names_.At(entry.name).c_str(), name, length, NameCase::NoCase);
  });
}

QFBank::StoredEntry* QFBank::Lookup(const char* name) {
  return const_cast<StoredEntry*>(static_cast<const QFBank*>(this)->Lookup(name));
}

// Builds a stand-alone BankEntry, decoding the name from names_.
BankEntry QFBank::Materialize(const StoredEntry& stored) const {
  BankEntry entry;
  const std::string name = names_.At(stored.name);
  entry.name = BankedString(name.data(), static_cast<int>(name.size()));
  entry.packing = stored.packing;
  entry.unpackedSize = stored.unpackedSize;
  entry.offset = stored.offset;
  entry.timestamp = stored.timestamp;
  entry.storedSize = stored.storedSize;
  entry.plainFile = stored.plainFile;
  return entry;
}

BankEntry QFBank::FindEntry(const char* name) {
  if (!LoadHeader()) return BankEntry();
  const StoredEntry* entry = Lookup(name);
  return entry ? Materialize(*entry) : BankEntry();
}

void QFBank::ForEachEntry(void (*callback)(const BankEntry& entry, void* context), void* context) {
  if (!callback || !LoadHeader()) return;
  // Each entry is materialized afresh for every callback.
  entries_.ForEach([&](const StoredEntry& entry) { callback(Materialize(entry), context); });
}

// The first property with the name, compared without case; an empty SharedString when there is
// none.
SharedString QFBank::Property(const char* name) const {
  for (const BankProperty& property : properties_)
    if (property.name.EqualsNoCase(name ? name : "")) return property.value;
  return SharedString();
}

RefPtr<IFileBuffer> QFBank::Unpack(const BankEntry& entry) {
  // Only the stored bytes actually present are read; a shortfall is logged, but decoding still
  // runs on what was got.
  const uint32_t size = data_->GetSize();
  const uint32_t available = entry.offset < size ? size - entry.offset : 0;
  Buffer<char> stored(std::min(entry.storedSize, available));
  uint32_t got = 0;
  if (stored.size > 0) got = data_->Read(stored.data, entry.offset, stored.size);
  if (got < entry.storedSize)
    GAppFrame()->ErrorF("Data file read error (%s, %s).", entry.name.Text(), fileName_.Text());
  QIStrStream source(stored.data, got);

  const bool lzss = entry.packing == BankPacking::kLzss;
  // Bounded by the bytes at hand, not by what the header claims.
  const uint64_t limit = lzss ? LzssLimit(got) : CipherLimit(got);
  // INT32_MAX because LzssCoder takes a signed length.
  bool ok = entry.unpackedSize <= limit && entry.unpackedSize <= INT32_MAX;
  RefPtr<FileBufferMemory> out;
  if (ok) {
    out = new FileBufferMemory(entry.unpackedSize);
    // A size mismatch here means the allocation failed.
    ok = out->GetSize() == entry.unpackedSize;
  }
  if (ok) {
    if (lzss) {
      LzssCoder coder;
      ok = coder.Decode(out->Data(), static_cast<int32_t>(entry.unpackedSize), source);
    } else {
      RefPtr<IBankDecoder> decoder = FindEncryption(Property("encryption").Text());
      ok = decoder && decoder->Decode(out->Data(), entry.unpackedSize, source);
    }
  }
  if (!ok) {
    GAppFrame()->WarningF("Error decoding %s from %s", entry.name.Text(), prefix_.Text());
    return RefPtr<IFileBuffer>();
  }
  return out;
}

RefPtr<IFileBuffer> QFBank::OpenEntryBuffer(const char* name, uint32_t offset, uint32_t length) {
  if (!LoadHeader()) return RefPtr<IFileBuffer>();
  const StoredEntry* found = Lookup(name);
  if (!found) return RefPtr<IFileBuffer>();
  const BankEntry entry = Materialize(*found);

  // A loose file is preferred; if it cannot be opened, the bank's copy is used.
  if (entry.plainFile) {
    if (RefPtr<IFileBuffer> file = OpenPlainFile(entry)) return Restrict(file, offset, length);
  }
  switch (entry.packing) {
    case BankPacking::kStored: {
      // Clamped to the entry: storedSize 100, offset 30 and length 200 give skip 30 and take 70.
      const uint32_t skip = std::min(offset, entry.storedSize);
      const uint32_t take = std::min(entry.storedSize - skip, length);
      return new FileBufferSub(data_, Clamp32(static_cast<uint64_t>(entry.offset) + skip), take);
    }
    case BankPacking::kLzss:
    case BankPacking::kEnciphered: {
      RefPtr<IFileBuffer> unpacked = Unpack(entry);
      if (!unpacked) return unpacked;
      return Restrict(unpacked, offset, length);
    }
    default:
      // Any other packing value, including kExtension, is refused.
      GAppFrame()->ErrorAt(kSourceFile, __LINE__, "Unknown compression manager");
      return RefPtr<IFileBuffer>();
  }
}

// ---------------------------------------------------------------------------
// QIFStreamB

bool QIFStreamB::Open(QFBank& bank, const char* name, uint32_t offset, uint32_t length) {
  // Resets the read state before opening, so a failed Open leaves no trace of an earlier entry.
  DropWindow();
  window.start = 0;
  readPos = 0;
  eof = false;
  fail = false;
  error = LSNoError;
  RefPtr<IFileBuffer> entry = bank.OpenEntryBuffer(name, offset, length);
  if (!entry) {
    // An error buffer makes later reads fail rather than dereference nothing; LSNoEntry tells
    // callers the entry was absent or could not be unpacked.
    source = new FileBufferError();
    fail = true;
    error = LSNoEntry;
    return false;
  }
  source = entry;
  return true;
}
