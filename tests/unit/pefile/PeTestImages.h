/*
 * MakeImage fills a fixed 0x400-byte header area with the MZ and PE signatures, the file header
 * and an optional header, then passes each requested section to AppendSection. AppendSection
 * places each section behind the previous one and updates the section count and image size. The
 * Put and Get helpers write and read little-endian fields at byte offsets in the string. The
 * offset helpers locate the optional header, the section table and the data directories for either
 * format. ReferencePeChecksum gives tests an independent sum to compare against.
 */
#pragma once
// Small executables made byte by byte for the tests: headers, a section
// table and sections, nothing that runs.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pe_test {

constexpr uint32_t kPeOffset = 0x80;
// Sections start at this file offset, which leaves room for sixteen 40-byte section headers in
// either format, e.g. 0x400 - 0x170 = 656 bytes behind the 64-bit table.
constexpr uint32_t kHeadersSize = 0x400;
constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
constexpr uint32_t kTimeStamp = 0x5EED1234;

inline void Put16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
inline uint16_t Get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                               (static_cast<unsigned char>(s[at + 1]) << 8));
}
// Rounds up to a multiple of a, e.g. Align(0x201, 0x200) = 0x400; zero stays zero.
inline uint32_t Align(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

inline uint32_t OptionalSize(bool is64) { return is64 ? 240 : 224; }
inline uint32_t OptionalOffset() { return kPeOffset + 24; }
inline uint32_t SectionTable(bool is64) { return OptionalOffset() + OptionalSize(is64); }
inline uint32_t DataDirectory(bool is64, uint32_t index) {
  return OptionalOffset() + (is64 ? 112 : 96) + 8 * index;
}

// The image checksum computed here independently of the writer: 16-bit
// little-endian words summed with the carry folded back in, the checksum
// field itself taken as zero, then the file length added.
inline uint32_t ReferencePeChecksum(const std::string& image, uint32_t checkSumOffset) {
  uint64_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 2) {
    uint32_t word = static_cast<unsigned char>(image[i]);
    if (i + 1 < image.size())
      word |= static_cast<uint32_t>(static_cast<unsigned char>(image[i + 1])) << 8;
    // With an even offset, as opt+64 is, the two words starting inside the field cover exactly its
    // four bytes.
    if (i >= checkSumOffset && i < checkSumOffset + 4) word = 0;
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  // The final fold leaves at most 16 bits before the length is added, e.g. a 0x600-byte image
  // summing to 0x1234 gives 0x1834.
  return static_cast<uint32_t>(sum + image.size());
}

// Appends a section with these bytes behind the last one, in the file and
// in memory.
inline void AppendSection(std::string& image, bool is64, const std::string& name,
                          const std::string& bytes) {
  const uint16_t count = Get16(image, kPeOffset + 6);
  // New sections go at or above 0x1000 and above the rounded-up end of every existing section,
  // e.g. one at 0x1000 with virtual size 0x200 puts the next at 0x2000.
  uint32_t va = kSectionAlignment;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t h = SectionTable(is64) + 40u * i;
    va = std::max(va, Align(Get32(image, h + 12) + Get32(image, h + 8), kSectionAlignment));
  }
  // Raw data starts on the next 0x200 boundary, so the first section lands at 0x400.
  const uint32_t raw = Align(static_cast<uint32_t>(image.size()), kFileAlignment);
  image.resize(raw, '\0');
  image += bytes;
  image.resize(Align(static_cast<uint32_t>(image.size()), kFileAlignment), '\0');
  const size_t h = SectionTable(is64) + 40u * count;
  for (size_t i = 0; i < 8; ++i) image[h + i] = i < name.size() ? name[i] : '\0';
  Put32(image, h + 8, static_cast<uint32_t>(bytes.size()));
  Put32(image, h + 12, va);
  Put32(image, h + 16, Align(static_cast<uint32_t>(bytes.size()), kFileAlignment));
  Put32(image, h + 20, raw);
  Put32(image, h + 36, 0x40000040);
  Put16(image, kPeOffset + 6, count + 1u);
  // SizeOfImage ends with this section, the highest one, e.g. va 0x1000 with 512 bytes gives
  // 0x2000.
  Put32(image, OptionalOffset() + 56,
        Align(va + static_cast<uint32_t>(bytes.size()), kSectionAlignment));
}

// An executable with the given sections and no resources.
inline std::string MakeImage(bool is64,
                             const std::vector<std::pair<std::string, std::string>>& sections) {
  std::string image(kHeadersSize, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  Put32(image, 0x3C, kPeOffset);
  image.replace(kPeOffset, 4, std::string("PE\0\0", 4));
  Put16(image, kPeOffset + 4, is64 ? 0x8664 : 0x14C);
  Put32(image, kPeOffset + 8, kTimeStamp);
  Put16(image, kPeOffset + 20, OptionalSize(is64));
  Put16(image, kPeOffset + 22, 0x22);
  const uint32_t opt = OptionalOffset();
  Put16(image, opt, is64 ? 0x20b : 0x10b);
  Put32(image, opt + 32, kSectionAlignment);
  Put32(image, opt + 36, kFileAlignment);
  Put32(image, opt + 56, kSectionAlignment);
  Put32(image, opt + 60, kHeadersSize);
  Put16(image, opt + 68, 2);
  Put32(image, opt + (is64 ? 108 : 92), 16);
  for (const auto& section : sections) AppendSection(image, is64, section.first, section.second);
  return image;
}

}  // namespace pe_test
