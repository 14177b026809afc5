#pragma once
// Where the parts of a package live: the data resources of the executable,
// the volume files beside it, and the CRC list inside the support bank.
#include <string>

namespace PackageLayout {

// RCDATA resources of the package executable (names as the resource
// section stores them, upper case).
constexpr char kScriptResource[] = "SETUP.DAT";          // the setup script
constexpr char kStringTableResource[] = "SETUP.CSV";     // the string table
constexpr char kFileListResource[] = "SETUP_FILE_LIST";  // the install file list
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

// Volume numbers of the file list: -1 loose, 0 a data resource, 1 to n an
// embedded volume, above n a volume file.
constexpr int kLooseVolume = -1;
constexpr int kResourceVolume = 0;

// A payload file packed with gzip is stored under its name + ".gz" and
// installed without it; only the last extension counts, in any case.
bool HasGzExtension(const std::string& name);
std::string StripGzExtension(const std::string& name);

}  // namespace PackageLayout
