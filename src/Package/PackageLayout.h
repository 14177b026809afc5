#pragma once
// Where the parts of a package live: the data resources of the executable,
// the volume files beside it, and the CRC list inside the support bank.
#include <string>

namespace PackageLayout {

// RCDATA resources of the package executable (names as the resource
// section stores them, upper case).
constexpr char kScriptResource[] = "SETUP.DAT";                  // the setup script
constexpr char kStringTableResource[] = "SETUP.CSV";             // the string table
constexpr char kFileListResource[] = "SETUP_FILE_LIST";          // the install file list
constexpr char kSupportResource[] = "SETUP_3RD_PARTY_AND_DATA";  // support bank
constexpr char kDirectXResource[] = "DIRECTX_INSTALLER";         // DirectX bank
// In a copy of the uninstaller that setup-pack placed: the name the U line
// gives it, relative to the installation folder (so it knows that folder).
constexpr char kUninstallerNameResource[] = "UNINSTALLER_NAME";

// The CRC list: loose beside the script or an entry of the support bank.
constexpr char kCrcListName[] = "setup.crc";

// Volumes numbered above the embedded ones live in files "setup01.bin",
// "setup02.bin", ... beside the package or on its discs.
std::string VolumeFileName(int volume);

// A payload file packed with gzip is stored under its name + ".gz" and
// installed without it; only the last extension counts, in any case.
bool HasGzExtension(const std::string& name);
std::string StripGzExtension(const std::string& name);

}  // namespace PackageLayout

// Where a file of the install file list is stored. The list keeps the number
// in a signed byte: -1 loose beside the package, 0 a data resource, 1 to n
// an embedded volume, above n a volume file. Other negative numbers come
// only from a damaged list: neither loose nor in any volume.
class Volume {
 public:
  constexpr Volume() = default;  // loose
  constexpr explicit Volume(int number) : number_(number) {}
  static constexpr Volume Loose() { return Volume(); }
  static constexpr Volume Resource() { return Volume(0); }

  constexpr bool IsLoose() const { return number_ == -1; }
  constexpr bool IsResource() const { return number_ == 0; }
  // In a bank: embedded in the package or a volume file.
  constexpr bool IsNumbered() const { return number_ >= 1; }
  constexpr int Number() const { return number_; }

  constexpr bool operator==(Volume other) const { return number_ == other.number_; }
  constexpr bool operator!=(Volume other) const { return number_ != other.number_; }

 private:
  int number_ = -1;
};
