/*
 * Builds package parts as bytes for tests. Int32Bytes copies a 32-bit value in the host's byte
 * order and is the building block of the hand-made bank and trailer layouts. GzipBytes compresses
 * in one zlib call, and InstallerCrc is a bit-at-a-time reference checksum. BankBytes goes through
 * the bank writer and reports its refusals as test failures instead of aborting.
 */
#include "support/setup/PackageBytes.h"

#include <zlib.h>

#include <cstring>

#include <gtest/gtest.h>

#include "QStream/BankWriter.h"

std::string Int32Bytes(uint32_t value) {
  std::string s(4, '\0');
  std::memcpy(&s[0], &value, 4);
  return s;
}

std::string GzipBytes(const std::string& bytes, int level) {
  z_stream z{};
  // Window bits 15 + 16 make zlib write a gzip header and trailer instead of a zlib one.
  deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // deflateBound plus some slack lets a single Z_FINISH call hold all output; the string is then
  // cut to total_out.
  std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Bit by bit, independent of the table-driven Crc32 it checks.
uint32_t InstallerCrc(const std::string& bytes) {
  uint32_t reg = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    reg ^= static_cast<uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit)
      reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
  }
  return ~reg;
}

std::string BankBytes(const std::vector<std::pair<std::string, std::string>>& files) {
  BankWriter writer;
  for (const auto& [name, bytes] : files) EXPECT_TRUE(writer.AddData(name.c_str(), bytes)) << name;
  std::string out;
  EXPECT_TRUE(writer.WriteToMemory(out));
  return out;
}

std::string RawBankBytes(const std::vector<std::pair<std::string, std::string>>& files) {
  const std::string zero = Int32Bytes(0);
  std::string header, data;
  for (const auto& [name, bytes] : files) {
    header += name + std::string(1, '\0') + zero + zero + zero + zero +
              Int32Bytes(static_cast<uint32_t>(bytes.size()));
    data += bytes;
  }
  // The header ends with an entry whose name is empty, followed by zero fields, and the data of
  // all files follows in list order.
  header += std::string(1, '\0') + zero + zero + zero + zero + zero;
  return header + data;
}

std::string PackageBytes(const std::string& image, const std::vector<std::string>& volumes,
                         const std::string& magic) {
  std::string bytes = image;
  // With the default 5-byte magic and one volume, the record is 5 + 4 + 4 = 13 bytes, and its
  // length, 13, is appended last.
  std::string record = magic + Int32Bytes(static_cast<uint32_t>(volumes.size()));
  for (const auto& v : volumes) {
    bytes += v;
    record += Int32Bytes(static_cast<uint32_t>(v.size()));
  }
  return bytes + record + Int32Bytes(static_cast<uint32_t>(record.size()));
}
