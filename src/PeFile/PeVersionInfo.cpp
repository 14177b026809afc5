#include "PeFile/PeVersionInfo.h"

#include <algorithm>

#include "PeFile/PeBytes.h"

namespace {

// A block: length, value length, type (0 binary, 1 text), a UTF-16 key,
// then its value and its children, each starting on a 32-bit boundary.
constexpr size_t kHeaderSize = 6;
constexpr uint16_t kBinary = 0, kText = 1;
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr size_t kFixedSize = 52;
const char kRootKey[] = "VS_VERSION_INFO";
const char kStringsKey[] = "StringFileInfo";
// US English, Unicode: the table the file's properties read first.
const char kTableKey[] = "040904B0";
constexpr uint32_t kTranslation = 0x04B00409;

using PeBytes::Le;
using PeBytes::PutLe;
void SetLe16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }
void Pad4(std::string& s) { s.resize(Align4(s.size()), '\0'); }

// UTF-8 as UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int more = c < 0x80         ? 0
                     : (c >> 5) == 6  ? 1
                     : (c >> 4) == 14 ? 2
                     : (c >> 3) == 30 ? 3
                                      : -1;
    uint32_t code = more == 0 ? c : more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
    bool ok = more >= 0 && i + static_cast<size_t>(more) < text.size();
    for (int k = 1; ok && k <= more; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      ok = (next >> 6) == 2;
      code = (code << 6) | (next & 0x3F);
    }
    if (!ok || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    i += static_cast<size_t>(more) + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

void PutText(std::string& s, const std::u16string& text) {
  for (char16_t c : text) PutLe(s, c, 2);
  PutLe(s, 0, 2);
}

// valueLength counts bytes for a binary value, characters for a text.
std::string Block(const std::string& key, const std::string& value, size_t valueLength,
                  uint16_t type, const std::vector<std::string>& children) {
  std::string block(kHeaderSize, '\0');
  PutText(block, Utf16(key));
  Pad4(block);
  block += value;
  for (const std::string& child : children) {
    Pad4(block);
    block += child;
  }
  SetLe16(block, 0, static_cast<uint32_t>(block.size()));
  SetLe16(block, 2, static_cast<uint32_t>(valueLength));
  SetLe16(block, 4, type);
  return block;
}

struct BlockView {
  std::u16string key;
  size_t value = 0, valueBytes = 0, children = 0, end = 0;
};

// The block at start, inside [start, limit); false when it does not fit.
bool View(const std::string& b, size_t start, size_t limit, BlockView& v) {
  if (start + kHeaderSize > limit) return false;
  const size_t length = Le(b, start, 2);
  if (length < kHeaderSize || start + length > limit) return false;
  v.end = start + length;
  const size_t valueLength = Le(b, start + 2, 2);
  const bool text = Le(b, start + 4, 2) == kText;
  size_t at = start + kHeaderSize;
  v.key.clear();
  for (;; at += 2) {
    if (at + 2 > v.end) return false;
    const char16_t c = static_cast<char16_t>(Le(b, at, 2));
    if (c == 0) break;
    v.key.push_back(c);
  }
  v.value = Align4(at + 2);
  // Some resource compilers count a text's bytes, not its characters.
  v.valueBytes =
      std::min(text ? valueLength * 2 : valueLength, v.end > v.value ? v.end - v.value : size_t(0));
  v.children = Align4(v.value + v.valueBytes);
  return true;
}

// The child of parent whose key is key.
bool FindChild(const std::string& b, const BlockView& parent, const std::string& key,
               BlockView& child) {
  const std::u16string wanted = Utf16(key);
  for (size_t at = parent.children; at < parent.end; at = Align4(child.end))
    if (!View(b, at, parent.end, child) || child.key == wanted) return child.key == wanted;
  return false;
}

void PutVersion(std::string& s, const uint16_t parts[4]) {
  PutLe(s, (uint32_t(parts[0]) << 16) | parts[1], 4);
  PutLe(s, (uint32_t(parts[2]) << 16) | parts[3], 4);
}
void GetVersion(const std::string& s, size_t at, uint16_t parts[4]) {
  for (int i = 0; i < 4; ++i) parts[i] = static_cast<uint16_t>(Le(s, at + 2 * (i ^ 1), 2));
}

}  // namespace

std::string PeVersionInfo::String(const std::string& name) const {
  for (const auto& s : strings)
    if (s.first == name) return s.second;
  return std::string();
}

bool ParsePeVersion(const std::string& text, uint16_t parts[4]) {
  for (int i = 0; i < 4; ++i) parts[i] = 0;
  auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  if (!digit(0)) return false;
  size_t i = 0;
  for (int n = 0; n < 4; ++n) {
    uint32_t value = 0;
    for (; digit(i); ++i) {
      value = value * 10 + static_cast<uint32_t>(text[i] - '0');
      if (value > 0xFFFF) return false;
    }
    parts[n] = static_cast<uint16_t>(value);
    if (!(i < text.size() && text[i] == '.' && digit(i + 1))) break;
    ++i;
  }
  return true;
}

std::string WritePeVersionResource(const PeVersionInfo& info) {
  std::string fixed;
  PutLe(fixed, kFixedSignature, 4);
  PutLe(fixed, 0x00010000, 4);  // the structure's version
  PutVersion(fixed, info.fileVersion);
  PutVersion(fixed, info.productVersion);
  PutLe(fixed, 0x3F, 4);        // every flag is meaningful
  PutLe(fixed, 0, 4);           // no flag set
  PutLe(fixed, 0x00040004, 4);  // Windows NT, 32-bit
  PutLe(fixed, 1, 4);           // an application
  PutLe(fixed, 0, 4);
  PutLe(fixed, 0, 4);  // no file date
  PutLe(fixed, 0, 4);

  std::vector<std::string> strings;
  for (const auto& s : info.strings) {
    const std::u16string value = Utf16(s.second);
    std::string bytes;
    PutText(bytes, value);
    strings.push_back(Block(s.first, bytes, value.size() + 1, kText, {}));
  }
  const std::string table = Block(kTableKey, std::string(), 0, kText, strings);
  const std::string stringInfo = Block(kStringsKey, std::string(), 0, kText, {table});
  std::string translation;
  PutLe(translation, kTranslation, 4);
  const std::string var = Block("Translation", translation, 4, kBinary, {});
  const std::string varInfo = Block("VarFileInfo", std::string(), 0, kText, {var});
  return Block(kRootKey, fixed, kFixedSize, kBinary, {stringInfo, varInfo});
}

bool ReadPeVersionResource(const std::string& bytes, PeVersionInfo& info) {
  info = PeVersionInfo();
  BlockView root;
  if (!View(bytes, 0, bytes.size(), root) || root.key != Utf16(kRootKey) ||
      root.valueBytes < kFixedSize || Le(bytes, root.value, 4) != kFixedSignature)
    return false;
  GetVersion(bytes, root.value + 8, info.fileVersion);
  GetVersion(bytes, root.value + 16, info.productVersion);
  BlockView stringInfo, table, entry;
  if (!FindChild(bytes, root, kStringsKey, stringInfo) ||
      !View(bytes, stringInfo.children, stringInfo.end, table))
    return true;  // versions without strings
  for (size_t at = table.children; at < table.end; at = Align4(entry.end)) {
    if (!View(bytes, at, table.end, entry)) break;
    std::u16string value;
    for (size_t p = entry.value; p + 2 <= entry.value + entry.valueBytes; p += 2) {
      const char16_t c = static_cast<char16_t>(Le(bytes, p, 2));
      if (c == 0) break;
      value.push_back(c);
    }
    info.strings.emplace_back(Utf8(entry.key), Utf8(value));
  }
  return true;
}
