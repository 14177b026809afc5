#include "Package/CrcList.h"

#include <algorithm>
#include <cstdio>

namespace CrcList {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digits after optional blanks and "0x"; stops at the first other
// character, so a CR or trailing text is ignored.
uint32_t ReadHex(const std::string& text, size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X'))
    pos += 2;
  uint32_t value = 0;
  for (int digit; pos < text.size() && (digit = HexDigit(text[pos])) >= 0; ++pos)
    value = value * 16 + static_cast<uint32_t>(digit);
  return value;
}

// Hex digits, optionally "0x"-prefixed, and nothing else.
bool IsHexWord(const std::string& word) {
  const size_t start =
      word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') ? 2 : 0;
  if (start >= word.size()) return false;
  for (size_t i = start; i < word.size(); ++i)
    if (HexDigit(word[i]) < 0) return false;
  return true;
}

}  // namespace

bool ParseLine(const std::string& line, CrcListEntry& entry) {
  const size_t blank = line.find(' ');
  if (blank == std::string::npos) return false;
  // A name may hold blanks ("Read Me.txt d1a3..."): when the last word of
  // the line is all hex digits, the name runs up to it.
  const size_t last = line.find_last_not_of(" \t\r\n");
  const size_t lastBlank =
      last == std::string::npos ? std::string::npos : line.find_last_of(" \t", last);
  if (lastBlank != std::string::npos && lastBlank > blank &&
      IsHexWord(line.substr(lastBlank + 1, last - lastBlank))) {
    const size_t nameEnd = line.find_last_not_of(" \t", lastBlank);
    entry.name = line.substr(0, nameEnd + 1);
    entry.crc = ReadHex(line, lastBlank + 1);
    return true;
  }
  entry.name = line.substr(0, blank);
  entry.crc = ReadHex(line, blank + 1);
  return true;
}

std::vector<CrcListEntry> Parse(const std::string& text) {
  std::vector<CrcListEntry> entries;
  // One entry a line: grown by doubling, the list of a large product would
  // hold twice its room while it moves.
  entries.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    CrcListEntry entry;
    if (ParseLine(text.substr(start, end - start), entry)) entries.push_back(std::move(entry));
    start = end + 1;
  }
  return entries;
}

std::string FormatLine(const std::string& name, uint32_t crc) {
  char hex[16];
  std::snprintf(hex, sizeof hex, " %08x\r\n", crc);
  return name + hex;
}

}  // namespace CrcList
