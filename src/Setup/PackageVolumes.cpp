// The package file and its volumes as the installer finds them: the trailer
// behind the executable image, volume files beside it, and opening a packed
// file by its volume number. The format itself is in Package/.
#include <cstdio>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/PackageLayout.h"
#include "Package/PackageTrailer.h"
#include "Package/PackedFiles.h"
#include "QStream/QFileStream.h"
#include "QStream/QStream.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace {

// True only when the file opens for binary reading; it is closed at once, so no handle outlives
// the check.
bool CanOpen(const std::string& path) {
  FILE* file = FileOps::OpenFile(path, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

}  // namespace

// The command-line package wins over the running module; the result is also stored in
// packagePath_, which PackageFiles hands to PackedFiles when it first builds it.
std::string CSetupObject::PackagePath() {
  packagePath_ = !commandLineModule.empty() ? commandLineModule : services_.system->ModulePath();
  return packagePath_;
}

bool CSetupObject::CarriesScript() {
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  return LoadResourceData(PackageLayout::kScriptResource, data, size);
}

// A relative package path is joined onto the current folder and cut at its last separator, so
// "sub\setup.exe" run from C:\Disc gives C:\Disc\sub\; a path with no separator at all falls back
// to the current folder.
std::string CSetupObject::SourceFolder() {
  const std::string current = services_.system->CurrentDirectory();
  // Not the current folder: an installer started from a downloads folder
  // must not take a script, table, list or library that lies there.
  if (commandLineModule.empty() && !CarriesScript()) return SetWithTrailingSlash(current);
  std::string package = PackagePath();
  if (!WindowsPath::IsRooted(package)) package = WindowsPath::Join(current, package);
  const size_t cut = package.find_last_of("\\/");
  return SetWithTrailingSlash(cut == std::string::npos ? current : package.substr(0, cut));
}

std::string CSetupObject::VolumeFileName(int volume) {
  return PackageLayout::VolumeFileName(volume);
}

// Volume numbers count from 1: number 2 selects extents[1], while 0, a negative number or one past
// the table's end selects an empty extent.
void CSetupObject::SelectVolume(VolumeTable& table, Volume volume) {
  const int number = volume.Number();
  if (number >= 1 && static_cast<size_t>(number) <= table.extents.size())
    table.current = table.extents[static_cast<size_t>(number) - 1];
  else
    table.current = VolumeExtent{};
}

// A package that fails to open leaves the trailer default-constructed, yet the table is still
// marked read with that trailer's volumes.
void CSetupObject::ReadVolumeTable(const std::string& path) {
  PackageTrailer::Contents trailer;
  {
    QIFStream in;
    in.Open(path.c_str());
    if (!in.Fail()) trailer = PackageTrailer::Read(in, in.GetTotalSize());
  }
  volumeTable.extents = trailer.volumes;
  volumeTable.read = true;
  for (size_t i = 0; i < trailer.volumes.size(); ++i)
    GAppFrame()->LogF("%s start=%u size=%u", VolumeFileName(static_cast<int>(i + 1)).c_str(),
                      static_cast<unsigned>(trailer.volumes[i].start),
                      static_cast<unsigned>(trailer.volumes[i].size));
}

// Looks for the first volume file in sourceDir, then in the package's own folder. volumeDir keeps
// its trailing separator; "D:setup.exe" cuts after the colon to "D:", and a bare "setup.exe" cuts
// to "", the current folder.
bool CSetupObject::LocateVolumeFiles() {
  const std::string first = VolumeFileName(1);
  if (CanOpen(sourceDir + first)) {
    volumeDir = sourceDir;
    return true;
  }
  const std::string package = PackagePath();
  size_t cut = package.find_last_of("\\/");
  if (cut != std::string::npos) {
    ++cut;
  } else {
    cut = package.size() >= 2 && package[1] == ':' ? 2 : 0;
  }
  const std::string directory = package.substr(0, cut);
  if (CanOpen(directory + first)) {
    volumeDir = directory;
    return true;
  }
  return false;
}

// Built on the first call from packagePath_, the volume extents and volumeDir; the volume folder
// is set again on every call, so a volumeDir found later still reaches the existing PackedFiles.
PackedFiles& CSetupObject::PackageFiles() {
  if (!packedFiles_)
    packedFiles_ = std::make_unique<PackedFiles>(
        packagePath_, volumeTable.extents, volumeDir,
        [this](const std::string& name, const unsigned char*& data, uint32_t& size) {
          return LoadResourceData(name, data, size);
        });
  packedFiles_->SetVolumeDirectory(volumeDir);
  return *packedFiles_;
}
