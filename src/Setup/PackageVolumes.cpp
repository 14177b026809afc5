// The package file and its volumes: the trailer behind the executable image,
// volume files beside it, and opening a packed file by its volume number.
#include <cstdio>
#include <cstring>

#include "Common/AppFrame.h"
#include "Platform/FileOps.h"
#include "QStream/QBank.h"
#include "QStream/QFileStream.h"
#include "QStream/QStream.h"
#include "QStream/SerializeBin.h"
#include "Setup/SetupObject.h"

namespace {
constexpr char kTrailerMagic[5] = {'B', 'A', 'N', 'K', 0};

bool CanOpen(const std::string& path) {
  FILE* file = std::fopen(FileOps::NativePath(path).c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

}  // namespace

std::string CSetupObject::PackagePath() {
  packagePath_ = !commandLineModule.empty() ? commandLineModule : services_.system->ModulePath();
  return packagePath_;
}

std::string CSetupObject::VolumeFileName(int volume) {
  char name[32];
  std::snprintf(name, sizeof name, "setup%02d.bin", volume);
  return name;
}

void CSetupObject::SelectVolume(VolumeTable& table, int volume) {
  if (volume >= 1 && static_cast<size_t>(volume) <= table.extents.size())
    table.current = table.extents[static_cast<size_t>(volume) - 1];
  else
    table.current = VolumeExtent{};
}

void CSetupObject::ReadVolumeTable(const std::string& path) {
  volumeTable.extents.clear();
  volumeTable.read = true;
  QIFStream in;
  in.Open(path.c_str());
  const int64_t fileSize = in.Fail() ? 0 : in.GetTotalSize();
  if (fileSize < 4) return;
  in.SeekG(static_cast<uint32_t>(fileSize - 4));
  int32_t length = 0;
  if (in.Read(&length, 4) != 4) return;
  const int64_t trailer = fileSize - 4 - static_cast<int64_t>(length);
  // The magic with its zero terminator, then a count that must fill the
  // record exactly; anything else is not a trailer of ours.
  if (length < 9 || trailer < 0) return;
  in.SeekG(static_cast<uint32_t>(trailer));
  char magic[5];
  if (in.Read(magic, 5) != 5 || std::memcmp(magic, kTrailerMagic, 5) != 0) return;
  in.SeekG(static_cast<uint32_t>(trailer));
  SerializeBinStream reader(in);
  PackageTrailerRecord record;
  record.Transfer(reader);
  if (reader.Fail() || static_cast<int64_t>(record.sizes.size()) * 4 + 9 != length) return;
  std::vector<VolumeExtent> extents(record.sizes.size());
  int64_t start = trailer;
  for (size_t i = record.sizes.size(); i-- > 0;) {
    start -= record.sizes[i];
    if (record.sizes[i] < 0 || start < 0) return;  // sizes that run below the file's start
    extents[i] = {static_cast<int32_t>(start), record.sizes[i]};
  }
  volumeTable.extents = extents;
  for (size_t i = 0; i < extents.size(); ++i)
    GAppFrame()->LogF("setup%02d.bin start=%u size=%u", static_cast<int>(i + 1),
                      static_cast<unsigned>(extents[i].start), static_cast<unsigned>(extents[i].size));
}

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

std::unique_ptr<QIStream> CSetupObject::OpenSourceStream(int volume, const std::string& sourceName,
                                                        const VolumeTable& table,
                                                        const std::string& packagePath,
                                                        const std::string& volumeDirectory) {
  if (volume == 0) {
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    if (!LoadResourceData(sourceName, data, size)) return nullptr;
    return std::make_unique<QIStrStream>(data, size);
  }
  return OpenBankEntryStream(volume, sourceName, table, packagePath, volumeDirectory);
}

std::unique_ptr<QIStream> CSetupObject::OpenBankEntryStream(int volume, const std::string& sourceName,
                                                           const VolumeTable& table,
                                                           const std::string& packagePath,
                                                           const std::string& volumeDirectory) {
  VolumeTable selected = table;
  SelectVolume(selected, volume);
  const bool embedded = selected.current.size != 0;
  BankCache key;
  key.path = embedded ? packagePath : volumeDirectory + VolumeFileName(volume);
  key.start = embedded ? static_cast<uint32_t>(selected.current.start) : 0;
  key.size = embedded ? static_cast<uint32_t>(selected.current.size) : 0;
  // Files of one volume follow each other: its header is read once for
  // them, not once per file (a bank of thousands of entries would make the
  // copy quadratic). Only the worker uses the cache, one file at a time.
  if (!bankCache_.bank || bankCache_.path != key.path || bankCache_.start != key.start ||
      bankCache_.size != key.size) {
    key.bank = std::make_shared<QFBank>();
    if (!key.bank->Open(key.path.c_str(), key.start, key.size) || !key.bank->LoadHeader()) {
      bankCache_ = BankCache();
      return nullptr;
    }
    bankCache_ = std::move(key);
  }
  QFBank& bank = *bankCache_.bank;
  // An entry missing from a bank that opened must not become an empty file.
  if (bank.FindEntry(sourceName.c_str()).Empty()) return nullptr;
  auto stream = std::make_unique<QIFStreamB>();
  if (!stream->Open(bank, sourceName.c_str())) return nullptr;
  return stream;
}
