#pragma once
// The version resource of an executable (what the file's properties show:
// versions, product, company, description), written and read without a
// Windows toolchain. One string table, US English in UTF-16.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct PeVersionInfo {
  uint16_t fileVersion[4] = {0, 0, 0, 0};
  uint16_t productVersion[4] = {0, 0, 0, 0};
  // Name and value, in UTF-8, in the order they are written.
  std::vector<std::pair<std::string, std::string>> strings;

  // The value of a string, empty when there is none.
  std::string String(const std::string& name) const;
};

// "1.2.3" as numbers: up to four parts of digits, read until the first
// character that continues none ("1.2 beta" is 1.2.0.0); missing parts are
// 0. False when the text starts with no digit or a part passes 65535.
bool ParsePeVersion(const std::string& text, uint16_t parts[4]);

// The bytes of a version resource (type 16) holding info.
std::string WritePeVersionResource(const PeVersionInfo& info);

// Reads a version resource's numbers and its first string table. False when
// the bytes are no version resource.
bool ReadPeVersionResource(const std::string& bytes, PeVersionInfo& info);
