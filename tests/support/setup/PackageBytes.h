#pragma once
// Bytes of package parts made by code: little-endian integers, gzip data,
// banks, and the installer's checksum of a file.
#include <string>
#include <utility>
#include <vector>

std::string Int32Bytes(uint32_t value);
std::string GzipBytes(const std::string& bytes, int level = 9);
// The installer's (non-reflected) CRC-32 of the bytes.
uint32_t InstallerCrc(const std::string& bytes);
// A bank of stored entries, written by the bank writer.
std::string BankBytes(const std::vector<std::pair<std::string, std::string>>& files);
// A bank written byte by byte, for names the writer refuses.
std::string RawBankBytes(const std::vector<std::pair<std::string, std::string>>& files);
// An image followed by the volumes and the trailer that names their sizes.
std::string PackageBytes(const std::string& image, const std::vector<std::string>& volumes,
                         const std::string& magic = std::string("BANK\0", 5));
