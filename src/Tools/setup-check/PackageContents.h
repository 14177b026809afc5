#pragma once
// A package executable as setup-check reads it: its data resources (script,
// table, file list, support bank with the CRC list) and the files its
// volumes carry, found as the installer finds them.
#include <cstdint>
#include <memory>
#include <string>

#include "Package/FileListFormat.h"
#include "PeFile/PeImage.h"

class PackedFiles;

namespace SetupCheck {

class PackageContents {
 public:
  PackageContents();
  ~PackageContents();
  PackageContents(const PackageContents&) = delete;
  PackageContents& operator=(const PackageContents&) = delete;

  // False, with the reason in problem, when path is no package.
  bool Open(const std::string& path, std::string& problem);
  // The bytes of a data resource; false when the package has none.
  bool Resource(const char* name, std::string& bytes);
  // The CRC list kept in the support bank; false when there is none.
  bool CrcListText(std::string& text);
  // The CRC-32 of a packed file's unpacked bytes.
  bool CrcOf(const FileListEntry& entry, uint32_t& crc, std::string& problem);

 private:
  std::string path_;
  PeModuleResources resources_;
  std::unique_ptr<PackedFiles> files_;
};

}  // namespace SetupCheck
