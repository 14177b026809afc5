/*
 * Reads PE executables through a PeByteSource whose ReadAt refuses any range outside the source,
 * so every parse step can read exactly what it needs and fail cleanly. ReadPeHeaders fills
 * PeHeaders from the DOS header, PE signature, file and optional headers and section table.
 * PeResourceReader::Open must run first: it maps the resource directory to a file range, the
 * "area", and every later directory, name and data-entry read is bounded by that area. FindRcData
 * and List walk the type, name and language levels, and PeModuleResources wraps a file source and
 * reader and caches found bytes. PeChecksum sums a file in pieces with the checksum field counted
 * as zero.
 */
#include "PeFile/PeImage.h"

#include "Os/FileOps.h"
#include "Os/LargeFile.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// The caller must already hold 2 or 4 readable bytes at p; these helpers do no bounds checks.
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Only 'a' to 'z' change, so names with letters outside ASCII compare by exact code unit.
char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? c - (u'a' - u'A') : c; }

// The most entries one directory level may have: both counts are 16 bits.
constexpr uint32_t kMaxDirectoryEntries = 2 * 65535;
// On-disk record sizes: a directory header holds its named count at byte 12 and its numbered count
// at 14, each entry is an 8-byte name/data pair, and a data entry is 16 bytes (RVA, size, code
// page, reserved). kHighBit marks a name string in the first field and a subdirectory in the
// second.
constexpr uint32_t kDirectoryHeaderSize = 16;
constexpr uint32_t kDirectoryEntrySize = 8;
constexpr uint32_t kDataEntrySize = 16;
constexpr uint32_t kHighBit = 0x80000000u;

}  // namespace

// Rounds up to a multiple of alignment, for example 5000 with 4096 gives 8192; an alignment of 0
// leaves the value unchanged.
uint64_t PeAlignUp(uint64_t value, uint32_t alignment) {
  if (alignment == 0) return value;
  return (value + alignment - 1) / alignment * alignment;
}

// ---------------------------------------------------------------------------
// Byte sources

bool PeMemorySource::ReadAt(uint64_t offset, void* dst, size_t n) {
  // Checking offset first lets n be compared with size_ - offset without overflow; zero bytes at
  // offset == size_ is a successful read.
  if (offset > size_ || n > size_ - offset) return false;
  if (n) std::memcpy(dst, data_ + offset, n);
  return true;
}

PeFileSource::~PeFileSource() {
  if (file_) std::fclose(file_);
}

// A previous file is closed first, and size_ is zeroed so that a failed Open leaves ReadAt
// refusing everything.
bool PeFileSource::Open(const std::string& path) {
  if (file_) std::fclose(file_);
  file_ = FileOps::OpenFile(path, "rb");  // a path in any language on Windows too
  size_ = 0;
  if (!file_) return false;
  const int64_t size = LargeFile::SizeBySeekingToEnd(file_);
  // A negative size is taken as failure, and the file is closed so IsOpen stays false.
  if (size < 0) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  size_ = static_cast<uint64_t>(size);
  return true;
}

bool PeFileSource::ReadAt(uint64_t offset, void* dst, size_t n) {
  if (!file_ || offset > size_ || n > size_ - offset) return false;
  if (n == 0) return true;
  // Every read seeks, because the stream position is whatever the last read left.
  if (!LargeFile::SeekTo(file_, offset)) return false;
  return std::fread(dst, 1, n, file_) == n;
}

// ---------------------------------------------------------------------------
// Headers

int PeHeaders::SectionOf(uint32_t rva) const {
  // The extent is the larger of the virtual and raw sizes, and the first section in table order
  // wins. Example: a section at 0x1000 with virtual size 0x200 and raw size 0x400 holds rva
  // 0x1300, since 0x300 < 0x400.
  for (size_t i = 0; i < sections.size(); ++i) {
    const PeSection& s = sections[i];
    const uint64_t extent = std::max(s.virtualSize, s.rawSize);
    if (rva >= s.virtualAddress && rva - static_cast<uint64_t>(s.virtualAddress) < extent)
      return static_cast<int>(i);
  }
  return -1;
}

// Only raw data counts here, and the first section starting at or below rva whose raw data holds
// it decides; a range spilling past that raw data fails without trying other sections. Example:
// section at 0x2000, raw size 0x100, raw pointer 0x600; rva 0x2080 with size 0x40 ends at 0xC0
// inside, giving offset 0x680.
bool PeHeaders::RvaToOffset(uint32_t rva, uint32_t size, uint64_t& offset) const {
  for (const PeSection& s : sections) {
    if (rva < s.virtualAddress) continue;
    const uint64_t inside = static_cast<uint64_t>(rva) - s.virtualAddress;
    // Only bytes that the file holds: past the raw data a section is zeros.
    if (inside >= s.rawSize && !(inside == s.rawSize && size == 0)) continue;
    if (inside + size > s.rawSize) return false;
    offset = static_cast<uint64_t>(s.rawPointer) + inside;
    return true;
  }
  return false;
}

bool ReadPeHeaders(PeByteSource& source, PeHeaders& h, std::string& error) {
  // Resets every field, so sections left from an earlier parse never survive, even when this one
  // fails.
  h = PeHeaders();
  unsigned char dos[64];
  if (!source.ReadAt(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') {
    error = "no executable (no MZ header)";
    return false;
  }
  // The 32-bit offset of the PE signature is at 0x3C in the DOS header.
  h.peOffset = Le32(dos + 0x3C);
  unsigned char file[24];
  // Twenty-four bytes: the four-byte signature and the 20-byte COFF file header.
  if (!source.ReadAt(h.peOffset, file, sizeof file) || std::memcmp(file, "PE\0\0", 4) != 0) {
    error = "no PE signature";
    return false;
  }
  h.machine = Le16(file + 4);
  h.sectionCount = Le16(file + 6);
  h.timeDateStamp = Le32(file + 8);
  h.symbolTablePointer = Le32(file + 12);
  h.symbolCount = Le32(file + 16);
  h.optionalSize = Le16(file + 20);
  h.optionalOffset = h.peOffset + 24;
  std::vector<unsigned char> opt(h.optionalSize);
  if (h.optionalSize < 2 || !source.ReadAt(h.optionalOffset, opt.data(), opt.size())) {
    error = "optional header missing or cut short";
    return false;
  }
  const uint16_t magic = Le16(opt.data());
  if (magic != 0x10b && magic != 0x20b) {
    error = "unknown optional header kind";
    return false;
  }
  h.is64 = magic == 0x20b;
  // PE32+ has a wider image base and stack and heap sizes and no BaseOfData, so
  // NumberOfRvaAndSizes moves from 92 to 108; the fields read below sit at the same offsets in
  // both kinds.
  const uint32_t countOffset = h.is64 ? 108 : 92;
  if (h.optionalSize < countOffset + 4) {
    error = "optional header too short";
    return false;
  }
  h.sectionAlignment = Le32(&opt[32]);
  h.fileAlignment = Le32(&opt[36]);
  h.sizeOfImage = Le32(&opt[56]);
  h.sizeOfHeaders = Le32(&opt[60]);
  h.checkSum = Le32(&opt[64]);
  h.dataDirectoryCount = Le32(&opt[countOffset]);
  h.dataDirectoryOffset = h.optionalOffset + countOffset + 4;
  // Only the slots that fit the optional header count.
  const uint32_t room = (h.optionalSize - countOffset - 4) / 8;
  // Example: a PE32 optional header of 224 bytes has room for (224 - 96) / 8 = 16 slots.
  if (h.dataDirectoryCount > room) h.dataDirectoryCount = room;
  // Without a resource slot resourceRva stays 0, which Open takes as an executable without
  // resources.
  if (h.dataDirectoryCount > kPeDirResource) {
    const unsigned char* slot = &opt[countOffset + 4 + 8 * kPeDirResource];
    h.resourceRva = Le32(slot);
    h.resourceSize = Le32(slot + 4);
  }
  if (h.dataDirectoryCount > kPeDirSecurity) {
    // A file offset, unlike the other slots' addresses.
    const unsigned char* slot = &opt[countOffset + 4 + 8 * kPeDirSecurity];
    h.securityOffset = Le32(slot);
    h.securitySize = Le32(slot + 4);
  }
  // The section table follows the optional header at its declared size, not at the end of the
  // fields parsed here.
  h.sectionTableOffset = h.optionalOffset + h.optionalSize;
  std::vector<unsigned char> table(static_cast<size_t>(h.sectionCount) * kPeSectionHeaderSize);
  if (!source.ReadAt(h.sectionTableOffset, table.data(), table.size())) {
    error = "section table cut short";
    return false;
  }
  h.sections.resize(h.sectionCount);
  for (uint16_t i = 0; i < h.sectionCount; ++i) {
    const unsigned char* p = &table[static_cast<size_t>(i) * kPeSectionHeaderSize];
    PeSection& s = h.sections[i];
    // A section name fills 8 bytes with no terminator required, so strnlen stops at 8.
    s.name.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 8));
    s.virtualSize = Le32(p + 8);
    s.virtualAddress = Le32(p + 12);
    s.rawSize = Le32(p + 16);
    s.rawPointer = Le32(p + 20);
    s.characteristics = Le32(p + 36);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Resource ids

PeResourceId PeResourceId::Number(uint16_t value) {
  PeResourceId id;
  id.id = value;
  return id;
}

// Each byte is widened as unsigned, not decoded as UTF-8, so 0xC3 becomes the single code unit
// U+00C3.
PeResourceId PeResourceId::Name(const std::string& text) {
  PeResourceId id;
  id.isName = true;
  for (unsigned char c : text) id.name.push_back(UpperAscii(static_cast<char16_t>(c)));
  return id;
}

std::string PeResourceId::Text() const {
  if (!isName) return std::to_string(id);
  std::string text;
  for (char16_t c : name) text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  return text;
}

// A number never matches a name; for example u"Data" matches u"DATA".
bool PeResourceId::Matches(const PeResourceId& other) const {
  if (isName != other.isName) return false;
  if (!isName) return id == other.id;
  if (name.size() != other.name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (UpperAscii(name[i]) != UpperAscii(other.name[i])) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Resource tree

bool PeResourceReader::Open() {
  // Cleared first so a failed Open leaves HasResources false.
  areaOffset_ = 0;
  areaSize_ = 0;
  error_.clear();
  if (!ReadPeHeaders(source_, headers_, error_)) return false;
  if (headers_.resourceRva == 0) return true;  // no resources at all
  const int index = headers_.SectionOf(headers_.resourceRva);
  if (index < 0) {
    error_ = "resource directory outside every section";
    return false;
  }
  const PeSection& s = headers_.sections[static_cast<size_t>(index)];
  const uint32_t inside = headers_.resourceRva - s.virtualAddress;
  // The directory must start inside the raw data: the zero-filled tail past it has no file bytes.
  if (inside >= s.rawSize) {
    error_ = "resource directory outside its section's data";
    return false;
  }
  areaOffset_ = static_cast<uint64_t>(s.rawPointer) + inside;
  // The area runs to the end of the section's raw data, not to resourceSize, and is then clipped
  // to the file. Example: raw pointer 0x400, raw size 0x1000, directory 0x10 in: area at 0x410,
  // 0xFF0 bytes; in a 0x1200-byte file it shrinks to 0xDF0.
  uint64_t size = s.rawSize - inside;
  if (areaOffset_ >= source_.Size()) {
    error_ = "resource section lies beyond the end of the file";
    areaOffset_ = 0;
    return false;
  }
  if (areaOffset_ + size > source_.Size()) size = source_.Size() - areaOffset_;
  areaSize_ = static_cast<uint32_t>(size);
  return true;
}

bool PeResourceReader::ReadArea(uint32_t offset, void* dst, size_t n) {
  // Offsets found in the tree are relative to the area, and nothing outside it is read.
  if (offset > areaSize_ || n > areaSize_ - offset) return false;
  return source_.ReadAt(areaOffset_ + offset, dst, n);
}

// A name is a 16-bit count of UTF-16 units followed by the units; a count of 0 gives an empty
// name.
bool PeResourceReader::ReadName(uint32_t offset, std::u16string& name) {
  unsigned char length[2];
  if (!ReadArea(offset, length, 2)) return false;
  const uint16_t count = Le16(length);
  std::vector<unsigned char> bytes(static_cast<size_t>(count) * 2);
  if (!ReadArea(offset + 2, bytes.data(), bytes.size())) return false;
  name.clear();
  for (uint16_t i = 0; i < count; ++i) name.push_back(static_cast<char16_t>(Le16(&bytes[2u * i])));
  return true;
}

bool PeResourceReader::ReadDirectory(uint32_t offset, std::vector<DirEntry>& entries) {
  entries.clear();
  unsigned char header[kDirectoryHeaderSize];
  if (!ReadArea(offset, header, sizeof header)) return false;
  // Named and numbered entries form one array directly after the header, so it is read in one
  // call.
  const uint32_t count = static_cast<uint32_t>(Le16(header + 12)) + Le16(header + 14);
  if (count > kMaxDirectoryEntries) return false;
  std::vector<unsigned char> raw(static_cast<size_t>(count) * kDirectoryEntrySize);
  if (!ReadArea(offset + kDirectoryHeaderSize, raw.data(), raw.size())) return false;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* p = &raw[static_cast<size_t>(i) * kDirectoryEntrySize];
    const uint32_t nameField = Le32(p);
    const uint32_t dataField = Le32(p + 4);
    DirEntry entry;
    if (nameField & kHighBit) {
      entry.id.isName = true;
      // An entry with an unreadable name is dropped, but the directory is still read successfully.
      if (!ReadName(nameField & ~kHighBit, entry.id.name)) continue;  // a name we cannot read
    } else {
      entry.id.id = static_cast<uint16_t>(nameField);
    }
    entry.isDirectory = (dataField & kHighBit) != 0;
    entry.offset = dataField & ~kHighBit;
    entries.push_back(std::move(entry));
  }
  return true;
}

// The data entry's first field is an RVA, mapped through the section table; the size is checked
// again against the source, since raw data may be claimed past the file's end.
bool PeResourceReader::ReadLeaf(uint32_t offset, PeResourceEntry& entry) {
  unsigned char raw[kDataEntrySize];
  if (!ReadArea(offset, raw, sizeof raw)) return false;
  const uint32_t rva = Le32(raw);
  entry.size = Le32(raw + 4);
  entry.codePage = Le32(raw + 8);
  uint64_t fileOffset = 0;
  if (!headers_.RvaToOffset(rva, entry.size, fileOffset)) return false;
  if (fileOffset > source_.Size() || entry.size > source_.Size() - fileOffset) return false;
  entry.offset = fileOffset;
  return true;
}

bool PeResourceReader::FindRcData(const std::string& name, PeResourceEntry& entry) {
  if (!HasResources()) return false;
  const PeResourceId type = PeResourceId::Number(kPeResourceTypeRcData);
  const PeResourceId wanted = PeResourceId::Name(name);
  std::vector<DirEntry> level;
  if (!ReadDirectory(0, level)) return false;
  // Each level is read once and only entries that are directories lead on,
  // so a damaged tree cannot send the walk round in circles.
  const DirEntry* found = nullptr;
  // Only the first matching entry at each level is kept.
  for (const DirEntry& e : level)
    if (e.isDirectory && e.id.Matches(type)) found = found ? found : &e;
  if (!found) return false;
  std::vector<DirEntry> names;
  if (!ReadDirectory(found->offset, names)) return false;
  found = nullptr;
  for (const DirEntry& e : names)
    if (e.isDirectory && e.id.Matches(wanted)) found = found ? found : &e;
  if (!found) return false;
  std::vector<DirEntry> languages;
  if (!ReadDirectory(found->offset, languages)) return false;
  for (const DirEntry& e : languages) {
    if (e.isDirectory) continue;
    // The entry is reset so no earlier values remain; if the first leaf fails to read, later
    // languages are not tried.
    entry = PeResourceEntry();
    entry.type = type;
    entry.name = found->id;
    entry.language = e.id;
    return ReadLeaf(e.offset, entry);
  }
  return false;
}

bool PeResourceReader::List(std::vector<PeResourceEntry>& out) {
  out.clear();
  if (!HasResources()) return true;
  bool whole = true;
  // A directory met twice is a loop (or a shared subtree): read it once.
  std::set<uint32_t> seen{0};
  auto enter = [&](const DirEntry& e, std::vector<DirEntry>& into) {
    // Refuses a leaf where a directory belongs, an offset already seen, or an unreadable
    // directory; the sibling entries are still walked.
    if (!e.isDirectory || !seen.insert(e.offset).second || !ReadDirectory(e.offset, into)) {
      whole = false;
      return false;
    }
    return true;
  };
  std::vector<DirEntry> types;
  // An unreadable root gives false with nothing listed.
  if (!ReadDirectory(0, types)) return false;
  for (const DirEntry& type : types) {
    std::vector<DirEntry> names;
    if (!enter(type, names)) continue;
    for (const DirEntry& name : names) {
      std::vector<DirEntry> languages;
      if (!enter(name, languages)) continue;
      for (const DirEntry& language : languages) {
        PeResourceEntry entry;
        entry.type = type.id;
        entry.name = name.id;
        entry.language = language.id;
        // A directory at the language level would be a fourth level and is not followed.
        if (language.isDirectory || !ReadLeaf(language.offset, entry)) {
          whole = false;
          continue;
        }
        out.push_back(std::move(entry));
      }
    }
  }
  return whole;
}

bool PeResourceReader::ReadData(const PeResourceEntry& entry, std::string& bytes) {
  bytes.clear();
  // The bounds are checked again because an entry may come from a caller rather than this reader;
  // a size of 0 yields an empty string.
  if (entry.offset > source_.Size() || entry.size > source_.Size() - entry.offset) return false;
  bytes.resize(entry.size);
  if (!source_.ReadAt(entry.offset, bytes.empty() ? nullptr : &bytes[0], bytes.size())) {
    bytes.clear();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// A module's data resources kept in memory

bool PeModuleResources::Open(const std::string& path) {
  // Clearing the cache invalidates pointers handed out by Find; the reader, which refers to file_,
  // is dropped before file_ reopens.
  found_.clear();
  reader_.reset();
  if (!file_.Open(path)) {
    error_ = "cannot open " + path;
    return false;
  }
  reader_ = std::make_unique<PeResourceReader>(file_);
  if (!reader_->Open()) {
    error_ = path + ": " + reader_->Error();
    reader_.reset();
    return false;
  }
  return true;
}

// Keys are upper-cased so that "data" and "DATA" share one cache entry.
std::string PeModuleResources::Key(const std::string& name) {
  std::string key;
  for (char c : name) key.push_back(static_cast<char>(UpperAscii(static_cast<unsigned char>(c))));
  return key;
}

bool PeModuleResources::Copy(const std::string& name, std::string& bytes) {
  bytes.clear();
  PeResourceEntry entry;
  return reader_ && reader_->FindRcData(Key(name), entry) && reader_->ReadData(entry, bytes);
}

bool PeModuleResources::Find(const std::string& name, const unsigned char*& data, uint32_t& size) {
  data = nullptr;
  size = 0;
  if (!reader_) return false;
  const std::string key = Key(name);
  // Failed lookups are not cached and are searched again on every call.
  auto it = found_.find(key);
  if (it == found_.end()) {
    PeResourceEntry entry;
    auto bytes = std::make_unique<std::string>();
    if (!reader_->FindRcData(key, entry) || !reader_->ReadData(entry, *bytes)) return false;
    it = found_.emplace(key, std::move(bytes)).first;
  }
  // The cached string is never changed after insertion, so this pointer holds until the next Open
  // or destruction.
  data = reinterpret_cast<const unsigned char*>(it->second->data());
  size = static_cast<uint32_t>(it->second->size());
  return true;
}

// ---------------------------------------------------------------------------
// Checksum

void PeChecksum::Add(const unsigned char* p, size_t n) {
  // A byte at an odd offset is the high half of its word.
  if (n && (end_ & 1)) {
    // end_ is the absolute file offset; a piece that starts at an odd offset, for example 5, gives
    // its first byte to the high half of the word begun before.
    sum_ += static_cast<uint64_t>(*p++) << 8;
    --n;
    ++end_;
  }
  // 64 bits hold the words of any file this side of 2^47 bytes unfolded.
  uint64_t sum = 0;
  size_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Four words at a time, in two 32-bit lanes of two words each; a lane
  // takes at most 0x1FFFE a step, so it is emptied every 16384 steps.
  constexpr uint64_t kLanes = 0x0000FFFF0000FFFFull;
  constexpr size_t kStepsPerRound = 16384;
  while (n - i >= 8) {
    const size_t steps = std::min((n - i) / 8, kStepsPerRound);
    uint64_t lanes = 0;
    for (size_t k = 0; k < steps; ++k, i += 8) {
      uint64_t v;
      std::memcpy(&v, p + i, 8);
      // The mask takes words 0 and 2, and the shift takes words 1 and 3, into two 32-bit lanes
      // whose sum is the same as adding the four words one by one.
      lanes += (v & kLanes) + ((v >> 16) & kLanes);
    }
    sum += (lanes & 0xFFFFFFFFu) + (lanes >> 32);
  }
#endif
  // Here p[i] sits at an even file offset; a final odd byte is a low half, and the next piece's
  // first byte completes it through the odd-offset step above.
  for (; i + 1 < n; i += 2) sum += p[i] | (static_cast<uint32_t>(p[i + 1]) << 8);
  if (i < n) sum += p[i];
  sum_ += sum;
  end_ += n;
}

// Each pass stops at a boundary of the four-byte field. Example: field at 0xD8, end at 0xD0, 0x20
// bytes: 8 real bytes, 4 zeros, then 0x14 real bytes.
void PeChecksum::Update(const void* data, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  static const unsigned char kZero[4] = {0, 0, 0, 0};
  while (n) {
    // The part before the field, the part of the field (as zeros), the rest.
    size_t take = n;
    const unsigned char* from = p;
    if (end_ < field_)
      take = static_cast<size_t>(std::min<uint64_t>(n, field_ - end_));
    else if (end_ < field_ + 4) {
      take = static_cast<size_t>(std::min<uint64_t>(n, field_ + 4 - end_));
      from = kZero;
    }
    Add(from, take);
    p += take;
    n -= take;
  }
}

void PeChecksum::Replace(uint64_t offset, const void* before, const void* after, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(before);
  const unsigned char* a = static_cast<const unsigned char*>(after);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t at = offset + i;
    if (at >= field_ && at < field_ + 4) continue;
    // Example: an even-offset byte changing from 0x10 to 0x20 adds 0xFFFF - 0x10 + 0x20 = 0x1000F,
    // which folds to a net increase of 0x10.
    const int shift = (at & 1) ? 8 : 0;
    // Taking a value away in ones' complement is adding its complement,
    // 0xFFFF - v, which keeps the sum a positive count of the same residue.
    sum_ +=
        0xFFFFu - (static_cast<uint32_t>(b[i]) << shift) + (static_cast<uint32_t>(a[i]) << shift);
  }
}

bool PeChecksum::Append(const PeChecksum& next) {
  // The parts must be contiguous and exclude the same field; a sum that would overflow is refused
  // and nothing changes.
  if (next.start_ != end_ || next.field_ != field_ || next.sum_ > UINT64_MAX - sum_) return false;
  sum_ += next.sum_;
  end_ = next.end_;
  return true;
}

uint32_t PeChecksum::Value() const {
  uint64_t sum = sum_;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  // Example: an unfolded sum of 0x12345 folds to 0x2346, and the file length is then added,
  // truncated to 32 bits.
  return static_cast<uint32_t>(sum + end_);
}

uint32_t ComputePeChecksum(const std::string& image, uint32_t checkSumOffset) {
  // The whole image is a single piece starting at offset 0.
  PeChecksum checksum(checkSumOffset);
  checksum.Update(image.data(), image.size());
  return checksum.Value();
}
