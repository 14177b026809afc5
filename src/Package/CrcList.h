#pragma once
// The CRC list "setup.crc": one line per installed file, the file's name as
// the script's sources give it (without ".gz"), one blank, and the CRC-32 of
// its unpacked bytes (see Crc32.h) in hexadecimal, optionally "0x"-prefixed.
// Lines end in CR LF or LF; a line without a blank is ignored. The name may
// hold blanks: a line whose last word is hexadecimal is split before that
// word, any other at its first blank.
//
//   Data\units.pak fc891918
#include <cstdint>
#include <string>
#include <vector>

struct CrcListEntry {
  std::string name;
  uint32_t crc = 0;
};

namespace CrcList {

// One line (its line end may still be attached); false when it has no blank.
bool ParseLine(const std::string& line, CrcListEntry& entry);
// Every line of a whole list, in order.
std::vector<CrcListEntry> Parse(const std::string& text);
// "NAME crc\r\n" with eight lower-case hex digits.
std::string FormatLine(const std::string& name, uint32_t crc);

}  // namespace CrcList
