// The package as the installer finds it: the trailer behind the executable
// image, volume files beside it, opening a packed file by its volume number,
// the data resources and the support files in this run's temporary folder.
#include "Setup/PackageSource.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/ContainedPath.h"
#include "Package/PackageLayout.h"
#include "Package/PackageTrailer.h"
#include "Package/PackedFiles.h"
#include "QStream/FileBuffer.h"
#include "QStream/QBank.h"
#include "QStream/QFileStream.h"
#include "QStream/QStream.h"
#include "Setup/TextHelpers.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"

namespace {
constexpr size_t kMaxOutputPath = 1023;
const char kSupportResource[] = "SETUP_3RD_PARTY_AND_DATA";
const char kDirectXResource[] = "DIRECTX_INSTALLER";

// Sixteen hex digits no other process can guess.
std::string NewRunToken() {
  std::random_device device;
  uint64_t value = (static_cast<uint64_t>(device()) << 32) ^ device();
  value ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Creates every directory on the way to the file; failures (existing
// directories among them) are ignored.
void CreateDirectoriesFor(const std::string& path) {
  const size_t last = path.find_last_of("\\/");
  if (last == std::string::npos) return;
  for (size_t i = 1; i < last; ++i)
    if (WindowsPath::IsSeparator(path[i])) FileOps::MakeDirectory(path.substr(0, i));
  FileOps::MakeDirectory(path.substr(0, last));
}

bool CanOpen(const std::string& path) {
  FILE* file = FileOps::OpenFile(path, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

}  // namespace

PackageSource::PackageSource(const SetupServices& services, const RunContext& run)
    : services_(services), run_(run), runToken_(NewRunToken()) {}

PackageSource::~PackageSource() = default;

std::string PackageSource::PackagePath() const {
  // Computed each time rather than kept: a copy thread asks for it while the
  // interface thread does, and a member written by both was a data race (a
  // volume table read from a half-written path, and the run failed with
  // "a data file of the package is missing").
  return !commandLineModule.empty() ? commandLineModule : services_.system->ModulePath();
}

bool PackageSource::CarriesScript() {
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  return LoadResourceData(PackageLayout::kScriptResource, data, size);
}

std::string PackageSource::SourceFolder() {
  const std::string current = services_.system->CurrentDirectory();
  // Not the current folder: an installer started from a downloads folder
  // must not take a script, table, list or library that lies there.
  if (commandLineModule.empty() && !CarriesScript()) return SetWithTrailingSlash(current);
  std::string package = PackagePath();
  if (!WindowsPath::IsRooted(package)) package = WindowsPath::Join(current, package);
  const size_t cut = package.find_last_of("\\/");
  return SetWithTrailingSlash(cut == std::string::npos ? current : package.substr(0, cut));
}

std::string PackageSource::VolumeFileName(int volume) {
  return PackageLayout::VolumeFileName(volume);
}

void PackageSource::SelectVolume(VolumeTable& table, Volume volume) {
  const int number = volume.Number();
  if (number >= 1 && static_cast<size_t>(number) <= table.extents.size())
    table.current = table.extents[static_cast<size_t>(number) - 1];
  else
    table.current = VolumeExtent{};
}

void PackageSource::ReadVolumeTable(const std::string& path) {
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

bool PackageSource::InVolumeFile(int number) {
  // Never waits: the copy page must not wait on the table's file input.
  std::unique_lock<SyncMutex> lock(volumeLock_, std::try_to_lock);
  return lock.owns_lock() && volumeTable.read && number >= 1 &&
         static_cast<size_t>(number) > volumeTable.extents.size();
}

bool PackageSource::LocateVolumeFiles() {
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

PackedFiles& PackageSource::PackageFiles() {
  if (!packedFiles_)
    packedFiles_ = std::make_unique<PackedFiles>(
        PackagePath(), volumeTable.extents, volumeDir,
        [this](const std::string& name, const unsigned char*& data, uint32_t& size) {
          return LoadResourceData(name, data, size);
        });
  packedFiles_->SetVolumeDirectory(volumeDir);
  return *packedFiles_;
}

bool PackageSource::PrepareVolumes(Volume volume, const std::function<bool()>& listsVolumes) {
  std::lock_guard<SyncMutex> lock(volumeLock_);
  if (volumeTable.read) return true;
  // Found once for the whole run, outside the copy scheduler's lock: the
  // copy page must not wait on file input.
  ReadVolumeTable(PackagePath());
  SelectVolume(volumeTable, volume);
  // The file that found them missing fails; later files fail at the bank.
  return !(volumeTable.extents.empty() && listsVolumes() && !LocateVolumeFiles());
}

IPackageResources& PackageSource::SelectedResources() {
  if (!resourceModuleSelected_) {
    services_.resources->SelectModule(commandLineModule);
    resourceModuleSelected_ = true;
  }
  return *services_.resources;
}

bool PackageSource::LoadResourceData(const std::string& name, const unsigned char*& data,
                                     uint32_t& size) {
  std::lock_guard<SyncMutex> lock(resourceLock_);
  return SelectedResources().Find(UpperAscii(name.substr(0, 511)), data, size);
}

bool PackageSource::ReadResourceFromFile(const std::string& name, std::string& bytes) {
  std::lock_guard<SyncMutex> lock(resourceLock_);
  return SelectedResources().ReadFromFile(UpperAscii(name.substr(0, 511)), bytes);
}

std::string PackageSource::DirectXFolder() {
  // A library of that name beside the package (in a downloads folder, say)
  // is never loaded when the package brings its own.
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (LoadResourceData(kDirectXResource, data, size)) {
    if (!directXExtracted_) ExtractDirectXInstaller();
    directXExtracted_ = true;
    return SupportFolder() + "\\DirectX";
  }
  // A package that carries its script and no DirectX has none: whatever
  // lies beside it (in a downloads folder, say) is not the publisher's.
  if (CarriesScript()) return std::string();
  return WindowsPath::Join(sourceDir, "DirectX");
}

std::string PackageSource::TempDirFor(const std::string& name) const {
  std::string path;
  if (!services_.system->TempPath(path)) return std::string();
  // A name of this run alone: a folder or link planted under a name that
  // can be guessed must never receive the support files.
  return path + name + " - Installer." + runToken_;
}

void PackageSource::RemoveLeftTempDirs() {
  std::string temp;
  if (!services_.runLocks || !services_.system->TempPath(temp)) return;
  const std::string prefix = run_.appName + " - Installer.";
  std::vector<FileOps::DirEntry> entries;
  if (run_.appName.empty() || !FileOps::ListDirectory(temp, entries)) return;
  for (const auto& entry : entries) {
    // "<product> - Installer." and a run token: other names are not ours.
    const std::string& name = entry.name;
    if (entry.isLink || name.size() != prefix.size() + runToken_.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos ||
        name.compare(prefix.size(), std::string::npos, runToken_) == 0)
      continue;
    // Made by a run of this user, not planted by a program with fewer rights.
    const std::string path = temp + name;
    if (!FileOps::IsOwnFolder(path)) continue;
    GAppFrame()->LogF("Removing the temporary folder a killed run left: %s", path.c_str());
    RemoveTree(path, true);
  }
}

std::string PackageSource::SupportFile(const std::string& name, Beside beside) {
  ExtractSupportFiles();
  const std::string folder = SupportFolder();
  // The package's bank keeps its names in lower case; Windows finds them in
  // any case, and so does this.
  if (!folder.empty()) {
    const std::string found = FileOps::FindIgnoringCase(folder + "\\" + name);
    if (!found.empty() && FileOps::FileExists(found)) return found;
  }
  if (beside == Beside::LooseDiscOnly && CarriesScript()) return std::string();
  return SetWithTrailingSlash(sourceDir) + name;
}

void PackageSource::ExtractResourceBank(const std::string& resourceName) {
  const std::string target = SupportFolder();
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (!LoadResourceData(resourceName, data, size)) return;
  // Made fresh, for its owner alone; what is already there is not ours.
  if (!FileOps::DirectoryExists(target) || FileOps::IsLink(target)) {
    if (!FileOps::MakePrivateDirectory(target)) {
      GAppFrame()->ErrorF("Cannot make the temporary folder %s", target.c_str());
      return;
    }
  }
  QFBank bank;
  if (bank.OpenFromBuffer(RefPtr<IFileBuffer>(new FileBufferFromMemory(data, size))) &&
      bank.LoadHeader()) {
    std::vector<std::string> names;
    bank.ForEachEntry([&](const BankEntry& entry) { names.push_back(entry.name.Str()); });
    std::vector<char> block(4096);
    for (const std::string& name : names) {
      if (!ContainedPath::IsContained(name)) {
        GAppFrame()->WarningF("Bank %s: entry %s would leave the temporary directory; not written",
                              resourceName.c_str(), name.c_str());
        continue;
      }
      QIFStreamB in;
      in.Open(bank, name.c_str());
      const std::string output = (target + "\\" + name).substr(0, kMaxOutputPath);
      CreateDirectoriesFor(output);
      // Never through a link, never over a file that is there already.
      FILE* out = FileOps::CreateNewFile(output);
      if (!out) continue;  // its user falls back or fails in its own way
      for (;;) {
        const int32_t n = in.Read(block.data(), static_cast<int32_t>(block.size()));
        if (n > 0) std::fwrite(block.data(), 1, static_cast<size_t>(n), out);
        if (n < static_cast<int32_t>(block.size())) break;
      }
      std::fclose(out);
    }
  }
  bank.Close();
  supportFilesExtracted_ = true;
}

void PackageSource::ExtractSupportFiles() {
  if (!supportFilesExtracted_) ExtractResourceBank(kSupportResource);
  supportFilesExtracted_ = true;
}

void PackageSource::ExtractDirectXInstaller() { ExtractResourceBank(kDirectXResource); }

void PackageSource::RemoveSupportFolder() {
  const std::string folder = SupportFolder();
  if (!folder.empty()) RemoveTree(folder, true);
}

void PackageSource::RemoveTree(const std::string& path, bool removeRoot) {
  if (path.empty()) return;
  if (FileOps::IsLink(path)) {
    if (removeRoot) FileOps::RemoveLink(path);
    return;
  }
  std::vector<FileOps::DirEntry> entries;
  if (FileOps::ListDirectory(path, entries)) {
    for (const auto& entry : entries) {
      const std::string child = path + "\\" + entry.name;
      // A link or junction goes itself; what it points to is not ours.
      if (FileOps::RemoveLink(child)) continue;
      if (entry.isDirectory) {
        RemoveTree(child, true);
      } else {
        FileOps::MakeWritable(child);
        FileOps::RemoveFile(child);
      }
    }
  }
  if (removeRoot) {
    FileOps::MakeWritable(path);
    FileOps::RemoveEmptyDirectory(path);
  }
}
