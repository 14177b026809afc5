/*
 * Collects entries and writes a bank in one pass. A header with placeholder sizes goes first, then
 * each entry's bytes in insertion order, and then the header is written again over the first one
 * once every offset and size is known. The Add calls only record where the bytes will come from;
 * Write reads each file at that point, through WriteEntryData or, for a range of a large file,
 * WriteRangeData. Offsets and sizes are 32-bit, so any bank that would pass 4 GiB is refused.
 */
#include "QStream/BankWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Os/LargeFile.h"
#include "QStream/Lzss.h"
#include "QStream/QBank.h"
#include "QStream/QFileStream.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"

namespace {

constexpr uint32_t kCopyChunk = 65536;

// Least significant byte first: 0x01020304 goes out as the bytes 04 03 02 01.
void PutLe32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One directory record: the name and its NUL, then five 32-bit fields in this order, 20 bytes
// after the name.
void PutEntry(std::string& out, const std::string& name, uint32_t packing, uint32_t unpacked,
              uint32_t offset, uint32_t timestamp, uint32_t stored) {
  out += name;
  out.push_back('\0');
  PutLe32(out, packing);
  PutLe32(out, unpacked);
  PutLe32(out, offset);
  PutLe32(out, timestamp);
  PutLe32(out, stored);
}

// The most bytes the LZSS coder writes for n input bytes: a flag byte per
// eight literals and the sum.
uint64_t LzssWorstCase(uint64_t n) { return n + n / 8 + 1 + 4; }

}  // namespace

// Where the bytes come from is fixed when the entry is added; unpackedSize, storedSize and offset
// are filled in by Write.
struct BankWriter::Entry {
  std::string name;
  std::string path;   // the file to read; empty for bytes held here
  std::string bytes;  // used when path is empty
  Packing packing = Packing::Stored;
  uint32_t timestamp = 0;
  uint32_t unpackedSize = 0;
  uint32_t storedSize = 0;
  uint32_t offset = 0;
  bool ranged = false;  // only [rangeStart, rangeStart + rangeSize) of path
  uint64_t rangeStart = 0;
  uint32_t rangeSize = 0;
};

BankWriter::BankWriter() : names_(15, NameCase::NoCase) {}
BankWriter::~BankWriter() = default;

size_t BankWriter::EntryCount() const { return entries_.size(); }

// Keeps the message and returns false, so a failing path can end in return Fail(...).
bool BankWriter::Fail(const std::string& message) {
  error_ = message;
  return false;
}

// The name is normalised before it is measured. It enters names_ only after the length and path
// checks pass, so a refused name does not block a later add under the same name, and a duplicate
// appends nothing.
bool BankWriter::AddEntry(Entry entry) {
  error_.clear();
  entry.name = WindowsPath::WithBackslashes(std::move(entry.name));
  if (entry.name.empty() || entry.name.size() > kBankMaxNameLength)
    return Fail("entry name must be 1 to " + std::to_string(kBankMaxNameLength) +
                " bytes long: " + entry.name);
  if (!IsSafeBankPath(entry.name.c_str()))
    return Fail("entry name leaves the bank's directory: " + entry.name);
  if (!names_.Insert(entry.name).second) return Fail("entry name used twice: " + entry.name);
  entries_.push_back(std::move(entry));
  return true;
}

bool BankWriter::AddFile(const char* name, const char* path, Packing packing) {
  // Only existence is checked now; the bytes are read in WriteEntryData, so a file removed before
  // Write makes Write fail.
  if (!path || !FileExists(path)) return Fail(std::string("cannot open ") + (path ? path : ""));
  Entry entry;
  entry.name = name ? name : "";
  entry.path = path;
  entry.packing = packing;
  entry.timestamp = FileTimestamp(path);
  return AddEntry(std::move(entry));
}

bool BankWriter::AddFileRange(const char* name, const char* path, uint64_t start, uint32_t size,
                              uint32_t timestamp) {
  if (!path || !FileExists(path)) return Fail(std::string("cannot open ") + (path ? path : ""));
  Entry entry;
  entry.name = name ? name : "";
  entry.path = path;
  entry.timestamp = timestamp;
  // A ranged entry keeps the default Stored packing, and WriteRangeData copies its bytes
  // unchanged.
  entry.ranged = true;
  entry.rangeStart = start;
  entry.rangeSize = size;
  return AddEntry(std::move(entry));
}

bool BankWriter::AddData(const char* name, const std::string& bytes, Packing packing,
                         uint32_t timestamp) {
  Entry entry;
  entry.name = name ? name : "";
  entry.bytes = bytes;
  entry.packing = packing;
  entry.timestamp = timestamp;
  return AddEntry(std::move(entry));
}

bool BankWriter::SetProperty(const char* name, const char* value) {
  error_.clear();
  if (!name || !*name) return Fail("a property needs a name");
  if (EqualsNoCase("prefix", name)) return SetPrefix(value);
  if (EqualsNoCase("encryption", name)) return Fail("enciphered banks cannot be written");
  for (auto& property : properties_) {
    // Names match without regard to case, and the replaced property keeps the spelling it was
    // first set with.
    if (EqualsNoCase(property.first, name)) {
      property.second = value ? value : "";
      return true;
    }
  }
  properties_.emplace_back(name, value ? value : "");
  return true;
}

bool BankWriter::SetPrefix(const char* prefix) {
  error_.clear();
  // Example: "data/maps/" becomes "data\maps" after this line and the loop below.
  std::string value = WindowsPath::WithBackslashes(prefix ? prefix : "");
  // The reader appends the backslash itself.
  while (!value.empty() && value.back() == '\\') value.pop_back();
  for (auto it = properties_.begin(); it != properties_.end(); ++it) {
    if (EqualsNoCase(it->first, "prefix")) {
      properties_.erase(it);
      break;
    }
  }
  // An empty prefix only removes the property; a non-empty one is kept first in the list.
  if (!value.empty()) properties_.insert(properties_.begin(), {"prefix", value});
  return true;
}

std::string BankWriter::Header() const {
  std::string header;
  // When there are properties, an extension record with an empty name comes first, then each name
  // and value ended by NUL, then one more NUL after the last pair.
  if (!properties_.empty()) {
    PutEntry(header, std::string(), BankPacking::kExtension, 0, 0, 0, 0);
    for (const auto& property : properties_) {
      header += property.first;
      header.push_back('\0');
      header += property.second;
      header.push_back('\0');
    }
    header.push_back('\0');
  }
  for (const Entry& e : entries_) {
    const uint32_t packing = e.packing == Packing::Lzss      ? BankPacking::kLzss
                             : e.packing == Packing::Spanned ? BankPacking::kSpanned
                                                             : BankPacking::kStored;
    PutEntry(header, e.name, packing, e.unpackedSize, e.offset, e.timestamp, e.storedSize);
  }
  // Written after every entry: a record with an empty name and all fields 0.
  PutEntry(header, std::string(), 0, 0, 0, 0, 0);
  return header;
}

// Through the C runtime with 64-bit positions: the file a piece is cut
// from passes 4 GiB, which the file streams cannot reach.
bool BankWriter::WriteRangeData(QOStream& out, Entry& entry) {
  const uint64_t worst = entry.rangeSize;
  // Stored pieces never grow, so the piece's own size is the bound. The check runs before the file
  // is opened, so nothing is written for a piece that does not fit.
  if (entry.offset + worst > UINT32_MAX) return Fail("the bank would pass 4 GiB at " + entry.name);
  std::FILE* file = std::fopen(entry.path.c_str(), "rb");
  if (!file) return Fail("cannot open " + entry.path);
  bool ok = LargeFile::SeekTo(file, entry.rangeStart);
  std::string chunk(kCopyChunk, '\0');
  uint32_t copied = 0;
  while (ok && copied < entry.rangeSize) {
    const size_t want = std::min<size_t>(kCopyChunk, entry.rangeSize - copied);
    const size_t got = std::fread(&chunk[0], 1, want, file);
    // A file shorter than the range ends the loop early, and the count check below turns that into
    // a failure.
    if (got == 0) break;
    out.Write(chunk.data(), static_cast<int32_t>(got));
    copied += static_cast<uint32_t>(got);
  }
  std::fclose(file);
  if (!ok || copied != entry.rangeSize) return Fail("cannot read " + entry.path + " whole");
  entry.unpackedSize = entry.storedSize = entry.rangeSize;
  return true;
}

bool BankWriter::WriteEntryData(QOStream& out, Entry& entry) {
  if (entry.ranged) return WriteRangeData(out, entry);
  // Both streams live in this frame, so in can point at either of them until the function returns.
  QIFStream file;
  QIStrStream memory;
  QIStream* in = &memory;
  if (entry.path.empty()) {
    memory.SetData(entry.bytes.data(), static_cast<uint32_t>(entry.bytes.size()));
  } else {
    file.Open(entry.path.c_str());
    if (file.Fail()) return Fail("cannot open " + entry.path);
    in = &file;
  }
  const uint32_t size = in->GetTotalSize();
  const uint64_t worst = entry.packing == Packing::Lzss ? LzssWorstCase(size) : size;
  // Checked with the worst packed size before any byte is written; for example, 800 bytes under
  // LZSS count as 800 + 100 + 1 + 4 = 905.
  if (entry.offset + worst > UINT32_MAX) return Fail("the bank would pass 4 GiB at " + entry.name);
  entry.unpackedSize = size;
  const uint32_t before = out.TellP();
  if (entry.packing == Packing::Lzss) {
    LzssCoder coder;
    coder.Encode(out, *in);
    // The read position after encoding shows whether all size bytes were consumed.
    if (in->TellG() != size) return Fail("cannot read " + entry.path + " whole");
  } else {
    std::string chunk(kCopyChunk, '\0');
    uint32_t copied = 0;
    while (copied < size) {
      const int32_t got = in->Read(&chunk[0], static_cast<int32_t>(kCopyChunk));
      if (got <= 0) break;
      out.Write(chunk.data(), got);
      copied += static_cast<uint32_t>(got);
    }
    if (copied != size) return Fail("cannot read " + entry.path + " whole");
  }
  // Measured on out, so the value holds for both packings.
  entry.storedSize = out.TellP() - before;
  return true;
}

bool BankWriter::Write(QOStream& out) {
  error_.clear();
  const uint32_t base = out.TellP();
  // Zeroed so that the first header holds placeholders, and a second Write on the same writer
  // starts from the same state.
  for (Entry& e : entries_) e.unpackedSize = e.storedSize = e.offset = 0;
  std::string header = Header();
  // Offsets count from base, so the first entry starts at the header's length.
  uint64_t pos = header.size();
  if (base + pos > UINT32_MAX) return Fail("the bank would pass 4 GiB");
  out.Write(header.data(), static_cast<int32_t>(header.size()));
  for (Entry& e : entries_) {
    e.offset = static_cast<uint32_t>(pos);
    if (!WriteEntryData(out, e)) return false;
    pos += e.storedSize;
  }
  const uint32_t end = out.TellP();
  // The sizes are known only now: write the header again over the first one.
  header = Header();
  // The second header is as long as the first, because only fixed-width numbers changed, so it
  // covers exactly the placeholder bytes.
  out.SeekP(base);
  out.Write(header.data(), static_cast<int32_t>(header.size()));
  // Back to the end, so out is left positioned after the bank.
  out.SeekP(end);
  if (out.Fail()) return Fail("write failed");
  return true;
}

bool BankWriter::WriteFile(const char* path) {
  error_.clear();
  bool ok;
  {
    // The block closes the stream before DeleteFile runs on a failed write.
    QOFStream out(path);
    if (out.Fail()) return Fail(std::string("cannot create ") + path);
    ok = Write(out);
    out.Close();
    // The fail state is checked again after Close, so a failure that shows only on closing still
    // counts.
    if (ok && out.Fail()) ok = Fail(std::string("cannot write ") + path);
  }
  // A partial bank would only mislead.
  if (!ok) DeleteFile(path);
  return ok;
}

bool BankWriter::WriteToMemory(std::string& bytes) {
  QOStrStream out;
  // On failure, bytes is left as it was.
  if (!Write(out)) return false;
  bytes.assign(out.Data(), out.Length());
  return true;
}
