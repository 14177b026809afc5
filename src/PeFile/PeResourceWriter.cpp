#include "PeFile/PeResourceWriter.h"

#include <algorithm>
#include <cstring>

#include "PeFile/PeBytes.h"

namespace {

void Put16(std::string& out, size_t at, uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t Get32(const std::string& in, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[at + i]);
  return value;
}

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? c - (u'a' - u'A') : c; }

// The order the loader's binary search expects: names first, compared
// upper-cased code unit by code unit, then numbers ascending.
bool IdLess(const PeResourceId& a, const PeResourceId& b) {
  if (a.isName != b.isName) return a.isName;
  if (!a.isName) return a.id < b.id;
  const size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = Upper(a.name[i]), y = Upper(b.name[i]);
    if (x != y) return x < y;
  }
  return a.name.size() < b.name.size();
}

constexpr uint32_t kHighBit = 0x80000000u;
// Initialized data, readable.
constexpr uint32_t kResourceSectionFlags = 0x40000040u;
// Not needed once the image is loaded: no code refers into it.
constexpr uint32_t kSectionDiscardable = 0x02000000u;
// The page size of the systems that load the images.
constexpr uint64_t kPageSize = 4096;

}  // namespace

uint64_t PeResourceWriter::SectionEnd(const PeSection& s) const {
  return static_cast<uint64_t>(s.virtualAddress) +
         PeAlignUp(std::max(s.virtualSize, s.rawSize), headers_.sectionAlignment);
}

bool PeResourceWriter::Movable(size_t index) const {
  const PeSection& s = headers_.sections[index];
  if (!(s.characteristics & kSectionDiscardable)) return false;
  // Code may hold addresses inside any section but a discardable one; the
  // directories are the other way in. Only the relocations' may point here,
  // as a whole, and it is moved along. The certificate table's entry is a
  // file offset.
  const uint64_t end = SectionEnd(s);
  for (uint32_t d = 0; d < headers_.dataDirectoryCount; ++d) {
    if (d == kPeDirSecurity) continue;
    const uint64_t rva = Get32(stub_, headers_.DataDirectoryEntryOffset(d));
    const uint64_t size = Get32(stub_, headers_.DataDirectoryEntryOffset(d) + 4);
    if (rva == 0 || rva >= end || rva + size <= s.virtualAddress) continue;
    if (d != kPeDirBaseReloc || rva < s.virtualAddress || rva + size > end) return false;
  }
  const uint32_t entry = Get32(stub_, headers_.optionalOffset + 16);
  return entry < s.virtualAddress || entry >= end;
}

bool PeResourceWriter::Fail(const std::string& message) {
  error_ = message;
  return false;
}

bool PeResourceWriter::LoadStub(const std::string& bytes) {
  error_.clear();
  leaves_.clear();
  offsets_.clear();
  stub_ = bytes;
  PeMemorySource source(stub_);
  PeResourceReader reader(source);
  if (!reader.Open()) return Fail(reader.Error());
  headers_ = reader.Headers();
  std::vector<PeResourceEntry> entries;
  if (!reader.List(entries)) return Fail("the executable's resource tree is damaged");
  for (const PeResourceEntry& entry : entries) {
    Leaf leaf;
    leaf.type = entry.type;
    leaf.name = entry.name;
    leaf.language = entry.language;
    leaf.codePage = entry.codePage;
    if (!reader.ReadData(entry, leaf.data)) return Fail("a resource lies outside the file");
    leaves_.push_back(std::move(leaf));
  }
  return true;
}

void PeResourceWriter::SetRcData(const std::string& name, std::string data) {
  Leaf leaf;
  leaf.type = PeResourceId::Number(kPeResourceTypeRcData);
  leaf.name = PeResourceId::Name(name);
  leaf.language = PeResourceId::Number(0);
  leaf.data = std::move(data);
  leaf.key = leaf.name.Text();
  leaves_.erase(std::remove_if(leaves_.begin(), leaves_.end(),
                               [&](const Leaf& l) {
                                 return l.type.Matches(leaf.type) && l.name.Matches(leaf.name);
                               }),
                leaves_.end());
  leaves_.push_back(std::move(leaf));
}

namespace {
// An icon file: ICONDIR (reserved 0, type 1, count), then one 16-byte
// ICONDIRENTRY per image (width, height, colours, reserved, planes, bit
// count, bytes, file offset). A group resource keeps the first twelve bytes
// of each entry and replaces the offset by the 16-bit id of the image.
constexpr size_t kIconDirSize = 6;
constexpr size_t kIconEntrySize = 16;
constexpr size_t kGroupEntrySize = 14;
constexpr size_t kMaxIconImages = 256;

using PeBytes::Le;
using PeBytes::PutLe;
}  // namespace

bool PeResourceWriter::SetIcon(const std::string& ico) {
  if (ico.size() < kIconDirSize || Le(ico, 0, 2) != 0 || Le(ico, 2, 2) != 1)
    return Fail("not an icon file");
  const size_t count = Le(ico, 4, 2);
  if (count == 0 || count > kMaxIconImages || ico.size() < kIconDirSize + count * kIconEntrySize)
    return Fail("the icon file's image table is damaged");
  std::vector<std::string> images;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = kIconDirSize + i * kIconEntrySize;
    const uint64_t size = Le(ico, entry + 8, 4), offset = Le(ico, entry + 12, 4);
    if (size == 0 || offset + size > ico.size()) return Fail("an icon image lies outside the file");
    images.push_back(ico.substr(static_cast<size_t>(offset), static_cast<size_t>(size)));
  }
  // The program's icon is the first group: its name and language stay.
  PeResourceId groupName = PeResourceId::Number(1), language = PeResourceId::Number(0);
  for (const Leaf& leaf : leaves_)
    if (leaf.type.Matches(PeResourceId::Number(kPeResourceTypeGroupIcon))) {
      groupName = leaf.name;
      language = leaf.language;
      break;
    }
  leaves_.erase(
      std::remove_if(leaves_.begin(), leaves_.end(),
                     [](const Leaf& l) {
                       return l.type.Matches(PeResourceId::Number(kPeResourceTypeIcon)) ||
                              l.type.Matches(PeResourceId::Number(kPeResourceTypeGroupIcon));
                     }),
      leaves_.end());
  std::string group = ico.substr(0, kIconDirSize);
  for (size_t i = 0; i < count; ++i) {
    Leaf icon;
    icon.type = PeResourceId::Number(kPeResourceTypeIcon);
    icon.name = PeResourceId::Number(static_cast<uint16_t>(i + 1));
    icon.language = language;
    icon.data = std::move(images[i]);
    leaves_.push_back(std::move(icon));
    group += ico.substr(kIconDirSize + i * kIconEntrySize, 12);
    PutLe(group, static_cast<uint32_t>(i + 1), 2);
  }
  static_assert(12 + 2 == kGroupEntrySize, "a group entry is twelve bytes and an id");
  Leaf groupLeaf;
  groupLeaf.type = PeResourceId::Number(kPeResourceTypeGroupIcon);
  groupLeaf.name = groupName;
  groupLeaf.language = language;
  groupLeaf.data = std::move(group);
  leaves_.push_back(std::move(groupLeaf));
  return true;
}

void PeResourceWriter::SetVersionInfo(std::string data) {
  Leaf leaf;
  leaf.type = PeResourceId::Number(kPeResourceTypeVersion);
  leaf.name = PeResourceId::Number(1);
  leaf.language = PeResourceId::Number(0);
  for (const Leaf& old : leaves_)
    if (old.type.Matches(leaf.type)) {
      leaf.name = old.name;
      leaf.language = old.language;
      leaf.codePage = old.codePage;
      break;
    }
  leaves_.erase(std::remove_if(leaves_.begin(), leaves_.end(),
                               [&](const Leaf& l) { return l.type.Matches(leaf.type); }),
                leaves_.end());
  leaf.data = std::move(data);
  leaves_.push_back(std::move(leaf));
}

std::string PeResourceWriter::Serialize(uint32_t rva, std::vector<uint32_t>& dataOffsets,
                                        std::string* data, uint32_t dataRva) {
  std::stable_sort(leaves_.begin(), leaves_.end(), [](const Leaf& a, const Leaf& b) {
    if (!a.type.Matches(b.type)) return IdLess(a.type, b.type);
    if (!a.name.Matches(b.name)) return IdLess(a.name, b.name);
    return IdLess(a.language, b.language);
  });
  // The tree: types -> names -> leaves (indices into leaves_).
  struct NameNode {
    size_t first = 0, count = 0;
  };
  struct TypeNode {
    size_t firstLeaf = 0;
    std::vector<NameNode> names;
  };
  std::vector<TypeNode> types;
  for (size_t i = 0; i < leaves_.size(); ++i) {
    if (types.empty() || !leaves_[types.back().firstLeaf].type.Matches(leaves_[i].type))
      types.push_back(TypeNode{i, {}});
    auto& names = types.back().names;
    if (names.empty() || !leaves_[names.back().first].name.Matches(leaves_[i].name))
      names.push_back(NameNode{i, 0});
    ++names.back().count;
  }
  // Directories first (root, the type level, the name level), then the
  // data entries, the name strings and the data.
  auto dirSize = [](size_t entries) { return 16 + 8 * static_cast<uint32_t>(entries); };
  uint32_t pos = dirSize(types.size());
  std::vector<uint32_t> typeDir(types.size());
  for (size_t t = 0; t < types.size(); ++t) {
    typeDir[t] = pos;
    pos += dirSize(types[t].names.size());
  }
  std::vector<std::vector<uint32_t>> nameDir(types.size());
  for (size_t t = 0; t < types.size(); ++t)
    for (const NameNode& n : types[t].names) {
      nameDir[t].push_back(pos);
      pos += dirSize(n.count);
    }
  const uint32_t dataEntries = pos;
  pos += 16 * static_cast<uint32_t>(leaves_.size());
  std::string strings;
  const uint32_t stringsStart = pos;
  auto nameField = [&](const PeResourceId& id) -> uint32_t {
    if (!id.isName) return id.id;
    const uint32_t at = stringsStart + static_cast<uint32_t>(strings.size());
    const size_t base = strings.size();
    strings.resize(base + 2 + 2 * id.name.size());
    Put16(strings, base, static_cast<uint16_t>(id.name.size()));
    for (size_t i = 0; i < id.name.size(); ++i)
      Put16(strings, base + 2 + 2 * i, static_cast<uint16_t>(id.name[i]));
    return kHighBit | at;
  };
  std::string out(pos, '\0');
  auto writeDirHeader = [&](uint32_t at, const std::vector<const PeResourceId*>& ids) {
    uint16_t named = 0, numbered = 0;
    for (const PeResourceId* id : ids) (id->isName ? named : numbered)++;
    Put16(out, at + 12, named);
    Put16(out, at + 14, numbered);
  };
  std::vector<const PeResourceId*> ids;
  for (const TypeNode& t : types) ids.push_back(&leaves_[t.firstLeaf].type);
  writeDirHeader(0, ids);
  for (size_t t = 0; t < types.size(); ++t) {
    Put32(out, 16 + 8 * t, nameField(leaves_[types[t].firstLeaf].type));
    Put32(out, 16 + 8 * t + 4, kHighBit | typeDir[t]);
    ids.clear();
    for (const NameNode& n : types[t].names) ids.push_back(&leaves_[n.first].name);
    writeDirHeader(typeDir[t], ids);
    for (size_t k = 0; k < types[t].names.size(); ++k) {
      const NameNode& n = types[t].names[k];
      Put32(out, typeDir[t] + 16 + 8 * k, nameField(leaves_[n.first].name));
      Put32(out, typeDir[t] + 16 + 8 * k + 4, kHighBit | nameDir[t][k]);
      ids.clear();
      for (size_t l = 0; l < n.count; ++l) ids.push_back(&leaves_[n.first + l].language);
      writeDirHeader(nameDir[t][k], ids);
      for (size_t l = 0; l < n.count; ++l) {
        const size_t leaf = n.first + l;
        Put32(out, nameDir[t][k] + 16 + 8 * l, nameField(leaves_[leaf].language));
        Put32(out, nameDir[t][k] + 16 + 8 * l + 4, dataEntries + 16 * static_cast<uint32_t>(leaf));
      }
    }
  }
  out += strings;
  // The leaves' bytes follow the tree, or go to a section of their own.
  std::string& bytes = data ? *data : out;
  const uint32_t bytesRva = data ? dataRva : rva;
  if (data) data->clear();
  dataOffsets.assign(leaves_.size(), 0);
  for (size_t i = 0; i < leaves_.size(); ++i) {
    bytes.resize(static_cast<size_t>(PeAlignUp(bytes.size(), 8)), '\0');
    dataOffsets[i] = static_cast<uint32_t>(bytes.size());
    const size_t entry = dataEntries + 16 * i;
    Put32(out, entry, bytesRva + dataOffsets[i]);
    Put32(out, entry + 4, static_cast<uint32_t>(leaves_[i].data.size()));
    Put32(out, entry + 8, leaves_[i].codePage);
    bytes += leaves_[i].data;
  }
  return out;
}

bool PeResourceWriter::Build(std::string& image) {
  error_.clear();
  offsets_.clear();
  image.clear();
  const PeHeaders& h = headers_;
  if (stub_.empty()) return Fail("no executable loaded");
  if (h.dataDirectoryCount <= kPeDirResource)
    return Fail("the executable has no slot for a resource directory");
  // Linkers write powers of two, the file alignment at most 64 KiB; anything
  // else is a damaged header, and would make the copy grow without bound.
  auto powerOfTwo = [](uint32_t v) { return v != 0 && (v & (v - 1)) == 0; };
  if (!powerOfTwo(h.fileAlignment) || h.fileAlignment > 0x10000 || !powerOfTwo(h.sectionAlignment))
    return Fail("the executable's alignments are damaged");
  // The copy keeps the first SizeOfHeaders bytes as the headers and edits the
  // section table there; a size short of the table would drop the headers.
  if (h.sizeOfHeaders <
      h.sectionTableOffset + static_cast<uint64_t>(h.sections.size()) * kPeSectionHeaderSize)
    return Fail("the executable's size of headers does not cover its section table");

  // The section the resource directory starts, the sections behind it in
  // address order, and whether all of those can move.
  const int current = h.resourceRva ? h.SectionOf(h.resourceRva) : -1;
  const bool ownSection =
      current >= 0 && h.sections[static_cast<size_t>(current)].virtualAddress == h.resourceRva;
  std::vector<size_t> behind;
  if (ownSection)
    for (size_t i = 0; i < h.sections.size(); ++i)
      if (h.sections[i].virtualAddress > h.sections[static_cast<size_t>(current)].virtualAddress)
        behind.push_back(i);
  std::sort(behind.begin(), behind.end(), [&](size_t a, size_t b) {
    return h.sections[a].virtualAddress < h.sections[b].virtualAddress;
  });
  const bool inPlace =
      ownSection && std::all_of(behind.begin(), behind.end(), [&](size_t i) { return Movable(i); });
  const bool split = ownSection && !inPlace;
  auto moves = [&](size_t i) {
    return inPlace && (static_cast<int>(i) == current ||
                       std::find(behind.begin(), behind.end(), i) != behind.end());
  };

  // Everything of the file that stays where it is: headers, the other
  // sections' data and the symbol table with its string table.
  uint64_t keep = h.sizeOfHeaders;
  uint64_t virtualEnd = PeAlignUp(h.sizeOfHeaders, h.sectionAlignment);
  for (size_t i = 0; i < h.sections.size(); ++i) {
    const PeSection& s = h.sections[i];
    if (moves(i)) continue;
    if (s.rawSize) keep = std::max<uint64_t>(keep, static_cast<uint64_t>(s.rawPointer) + s.rawSize);
    virtualEnd = std::max<uint64_t>(virtualEnd, SectionEnd(s));
  }
  for (size_t i : behind)
    if (h.sections[i].rawSize &&
        static_cast<uint64_t>(h.sections[i].rawPointer) + h.sections[i].rawSize > stub_.size())
      return Fail("the executable is cut short");
  // The COFF symbol table (with its string table) normally follows the
  // sections; it moves behind the new section so that the section data stays
  // in one run before it, as linkers lay it out.
  std::string symbols;
  if (h.symbolTablePointer) {
    uint64_t end = static_cast<uint64_t>(h.symbolTablePointer) + 18ull * h.symbolCount;
    if (end + 4 <= stub_.size()) {
      const uint32_t stringTable = Get32(stub_, static_cast<size_t>(end));
      if (stringTable >= 4 && end + stringTable <= stub_.size()) end += stringTable;
    }
    if (end <= stub_.size()) {
      if (h.symbolTablePointer >= keep)
        symbols =
            stub_.substr(h.symbolTablePointer, static_cast<size_t>(end - h.symbolTablePointer));
      else
        keep = std::max(keep, end);
    }
  }
  if (keep > stub_.size()) return Fail("the executable is cut short");
  // A section reaching the top of the address space leaves no room behind it,
  // and the size of image could not say where the sections end.
  if (virtualEnd > UINT32_MAX) return Fail("the executable's image is too large");

  // rva: where the written section goes (the resource section itself, or one
  // added behind the others).
  uint32_t rva;
  if (inPlace) {
    rva = h.sections[static_cast<size_t>(current)].virtualAddress;
  } else {
    // Room for one more section header, in bytes that are still zero.
    const uint64_t at =
        h.sectionTableOffset + static_cast<uint64_t>(h.sections.size()) * kPeSectionHeaderSize;
    uint64_t firstData = h.sizeOfHeaders;
    for (const PeSection& s : h.sections)
      if (s.rawSize) firstData = std::min<uint64_t>(firstData, s.rawPointer);
    if (at + kPeSectionHeaderSize > firstData ||
        stub_.find_first_not_of('\0', static_cast<size_t>(at)) < at + kPeSectionHeaderSize)
      return Fail("no room in the executable's headers for another section");
    rva = static_cast<uint32_t>(virtualEnd);
  }

  std::vector<uint32_t> dataOffsets;
  std::string leafBytes;
  const std::string tree =
      split ? Serialize(h.resourceRva, dataOffsets, &leafBytes, rva) : Serialize(rva, dataOffsets);
  const std::string& section = split ? leafBytes : tree;
  if (split) {
    const PeSection& old = h.sections[static_cast<size_t>(current)];
    if (tree.size() > std::min(old.rawSize, old.virtualSize))
      return Fail(
          "the executable's resource section is too small for the new resource tree and a "
          "section behind it cannot move");
  }
  // On a page of its own in the file, where the image's pages are whole:
  // a loader can then map the resources instead of reading them all in
  // (Wine does), and a resource read only from the file (the file list)
  // never takes memory.
  const uint64_t sectionFileAlignment = h.sectionAlignment >= kPageSize
                                            ? std::max<uint64_t>(h.fileAlignment, kPageSize)
                                            : h.fileAlignment;
  const uint64_t rawPointer = PeAlignUp(keep, sectionFileAlignment);
  const uint64_t rawSize = PeAlignUp(section.size(), h.fileAlignment);
  uint64_t nextVa = static_cast<uint64_t>(rva) + PeAlignUp(section.size(), h.sectionAlignment);
  if (rawPointer + rawSize > UINT32_MAX || nextVa > UINT32_MAX || section.size() > UINT32_MAX)
    return Fail("the resources make the image pass 4 GiB");

  image.assign(stub_, 0, static_cast<size_t>(keep));
  image.resize(static_cast<size_t>(rawPointer), '\0');
  image += section;
  image.resize(static_cast<size_t>(rawPointer + rawSize), '\0');
  // The sections behind the resources follow them, in the same order; the
  // relocation directory moves with its section.
  const uint32_t relocSlot = h.DataDirectoryEntryOffset(kPeDirBaseReloc);
  const uint32_t relocRva = h.dataDirectoryCount > kPeDirBaseReloc ? Get32(stub_, relocSlot) : 0;
  for (size_t i : inPlace ? behind : std::vector<size_t>()) {
    const PeSection& s = h.sections[i];
    const uint64_t at = image.size();
    image.append(stub_, s.rawPointer, s.rawSize);
    image.resize(static_cast<size_t>(PeAlignUp(image.size(), h.fileAlignment)), '\0');
    const size_t header = h.sectionTableOffset + i * kPeSectionHeaderSize;
    if (relocRva >= s.virtualAddress && relocRva < SectionEnd(s))
      Put32(image, relocSlot, static_cast<uint32_t>(relocRva - s.virtualAddress + nextVa));
    Put32(image, header + 12, static_cast<uint32_t>(nextVa));
    Put32(image, header + 20, s.rawSize ? static_cast<uint32_t>(at) : 0);
    nextVa += SectionEnd(s) - s.virtualAddress;
    if (image.size() > UINT32_MAX || nextVa > UINT32_MAX)
      return Fail("the resources make the image pass 4 GiB");
  }
  if (!symbols.empty()) {
    if (image.size() + symbols.size() > UINT32_MAX) return Fail("the image passes 4 GiB");
    Put32(image, h.peOffset + 12, static_cast<uint32_t>(image.size()));
    image += symbols;
  }

  // The section header.
  size_t header;
  uint32_t oldRawSize = 0;
  if (inPlace) {
    header = h.sectionTableOffset + static_cast<size_t>(current) * kPeSectionHeaderSize;
    oldRawSize = h.sections[static_cast<size_t>(current)].rawSize;
  } else {
    header = h.sectionTableOffset + h.sections.size() * kPeSectionHeaderSize;
    // Tools that look the resources up by section name find the tree in
    // ".rsrc"; the leaves' own section has a name of its own.
    std::memcpy(&image[header], split ? ".rsrc2\0\0" : ".rsrc\0\0\0", 8);
    Put32(image, header + 36, kResourceSectionFlags);
    Put16(image, h.peOffset + 6, static_cast<uint16_t>(h.sections.size() + 1));
  }
  if (split) {
    // The old section's bytes give way to the tree; its size stays.
    const PeSection& old = h.sections[static_cast<size_t>(current)];
    std::fill(image.begin() + old.rawPointer, image.begin() + old.rawPointer + old.rawSize, '\0');
    image.replace(old.rawPointer, tree.size(), tree);
  }
  Put32(image, header + 8, static_cast<uint32_t>(section.size()));
  Put32(image, header + 12, rva);
  Put32(image, header + 16, static_cast<uint32_t>(rawSize));
  Put32(image, header + 20, static_cast<uint32_t>(rawPointer));

  // The optional header: image size, initialized data, the directories.
  Put32(image, h.SizeOfImageOffset(), static_cast<uint32_t>(std::max(nextVa, virtualEnd)));
  const uint32_t initialized = Get32(image, h.SizeOfInitializedDataOffset());
  Put32(image, h.SizeOfInitializedDataOffset(),
        initialized - oldRawSize + static_cast<uint32_t>(rawSize));
  Put32(image, h.DataDirectoryEntryOffset(kPeDirResource), split ? h.resourceRva : rva);
  Put32(image, h.DataDirectoryEntryOffset(kPeDirResource) + 4, static_cast<uint32_t>(tree.size()));
  // A signature would no longer match, and its bytes were behind the image.
  if (h.dataDirectoryCount > kPeDirSecurity) {
    Put32(image, h.DataDirectoryEntryOffset(kPeDirSecurity), 0);
    Put32(image, h.DataDirectoryEntryOffset(kPeDirSecurity) + 4, 0);
  }
  UpdateChecksum(image, h);

  for (size_t i = 0; i < leaves_.size(); ++i)
    if (!leaves_[i].key.empty()) offsets_[leaves_[i].key] = rawPointer + dataOffsets[i];
  return true;
}

bool PeResourceWriter::DataOffset(const std::string& name, uint64_t& offset) const {
  const auto it = offsets_.find(PeResourceId::Name(name).Text());
  if (it == offsets_.end()) return false;
  offset = it->second;
  return true;
}

void PeResourceWriter::UpdateChecksum(std::string& image, const PeHeaders& headers) {
  if (headers.CheckSumOffset() + 4 > image.size()) return;
  Put32(image, headers.CheckSumOffset(), ComputePeChecksum(image, headers.CheckSumOffset()));
}
