#include "Package/PackedFiles.h"

#include "Package/PackageLayout.h"
#include "QStream/QBank.h"
#include "QStream/QStream.h"

PackedFiles::PackedFiles(std::string packagePath, std::vector<VolumeExtent> volumes,
                         std::string volumeDirectory, ResourceLookup resources)
    : packagePath_(std::move(packagePath)),
      volumes_(std::move(volumes)),
      volumeDirectory_(std::move(volumeDirectory)),
      resources_(std::move(resources)) {}

PackedFiles::~PackedFiles() = default;

std::string PackedFiles::VolumePath(int volume) const {
  const bool embedded = volume >= 1 && static_cast<size_t>(volume) <= volumes_.size() &&
                        volumes_[static_cast<size_t>(volume) - 1].size != 0;
  return embedded ? packagePath_ : volumeDirectory_ + PackageLayout::VolumeFileName(volume);
}

void PackedFiles::SetVolumeDirectory(const std::string& directory) {
  if (directory == volumeDirectory_) return;
  volumeDirectory_ = directory;
  cachedBank_.reset();
}

std::unique_ptr<QIStream> PackedFiles::OpenPackedFile(int volume, const std::string& name) {
  if (volume == PackageLayout::kResourceVolume) {
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    if (!resources_ || !resources_(name, data, size)) return nullptr;
    return std::make_unique<QIStrStream>(data, size);
  }
  if (volume < 1) return nullptr;
  if (!cachedBank_ || cachedVolume_ != volume) {
    cachedBank_.reset();
    auto bank = std::make_unique<QFBank>();
    const bool embedded = static_cast<size_t>(volume) <= volumes_.size() &&
                          volumes_[static_cast<size_t>(volume) - 1].size != 0;
    const VolumeExtent extent = embedded ? volumes_[static_cast<size_t>(volume) - 1] : VolumeExtent{};
    if (!bank->Open(VolumePath(volume).c_str(), static_cast<uint32_t>(extent.start),
                    static_cast<uint32_t>(extent.size)) ||
        !bank->LoadHeader())
      return nullptr;
    cachedBank_ = std::move(bank);
    cachedVolume_ = volume;
  }
  // An entry missing from a bank that opened must not become an empty file.
  if (cachedBank_->FindEntry(name.c_str()).Empty()) return nullptr;
  auto stream = std::make_unique<QIFStreamB>();
  if (!stream->Open(*cachedBank_, name.c_str())) return nullptr;
  return stream;
}
