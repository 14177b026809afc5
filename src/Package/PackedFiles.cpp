/*
 * Turns a volume number and file name into a readable stream or into byte ranges of the package or
 * a volume file. Resource volumes go through the supplied lookup. Other volumes open a bank,
 * either over an embedded volume's extent in the package executable or over a separate volume
 * file. BankOf keeps one opened bank, keyed by volume number. Asking for another volume, or
 * setting a new directory, replaces that bank, so a pointer it returned lasts only until then.
 */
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

std::string PackedFiles::VolumePath(Volume volume) const { return VolumePath(volume.Number()); }

std::string PackedFiles::VolumePath(int volume) const {
  // Only a volume with a nonzero extent is read from the package itself; any other number,
  // including one beyond the trailer's volumes, names a file in the volume directory.
  return IsEmbedded(volume) ? packagePath_
                            : volumeDirectory_ + PackageLayout::VolumeFileName(volume);
}

void PackedFiles::SetVolumeDirectory(const std::string& directory) {
  if (directory == volumeDirectory_) return;
  volumeDirectory_ = directory;
  // The cached bank was opened from the old directory's file, so it is dropped.
  cachedBank_.reset();
}

std::unique_ptr<QIStream> PackedFiles::OpenPackedFile(Volume volume, const std::string& name) {
  if (volume.IsResource()) {
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    if (!resources_ || !resources_(name, data, size)) return nullptr;
    return std::make_unique<QIStrStream>(data, size);
  }
  QFBank* bank = BankOf(volume.Number());
  if (!bank) return nullptr;
  // An entry missing from a bank that opened must not become an empty file.
  const BankEntry entry = bank->FindEntry(name.c_str());
  if (entry.Empty()) return nullptr;
  if (entry.packing == BankPacking::kSpanned) {
    std::vector<StoredRange> pieces;
    std::string problem;
    // FindPieces opens the banks of the pieces' volumes, which replaces the cached bank; bank is
    // not touched after this call.
    if (FindPieces(volume, name, pieces, problem) != Spanned::Yes) return nullptr;
    return std::make_unique<RangeChainStream>(std::move(pieces));
  }
  auto stream = std::make_unique<QIFStreamB>();
  if (!stream->Open(*bank, name.c_str())) return nullptr;
  return stream;
}

bool PackedFiles::StoredRangeIn(int volume, QFBank& bank, const std::string& name,
                                StoredRange& range) {
  if (bank.IsDataShort()) return false;
  const BankEntry entry = bank.FindEntry(name.c_str());
  // Only a stored entry without the plainFile flag qualifies; compressed and spanned entries are
  // read through OpenPackedFile.
  if (entry.Empty() || entry.packing != BankPacking::kStored || entry.plainFile) return false;
  // The bank is the volume's byte range (or its whole file): its size is the volume's.
  if (static_cast<uint64_t>(entry.offset) + entry.storedSize > bank.Size()) return false;
  // An embedded volume's bank counts offsets from the volume's start in the package, so that start
  // is added: volume 2 at 5000 with an entry at 120 gives 5120. A volume file needs no base.
  const uint64_t base = IsEmbedded(volume)
                            ? static_cast<uint32_t>(volumes_[static_cast<size_t>(volume) - 1].start)
                            : 0;
  // Ranges are reported as 32-bit offsets, so one ending past 4 GiB is refused.
  if (base + entry.offset + entry.storedSize > UINT32_MAX) return false;
  range.path = VolumePath(volume);
  range.offset = static_cast<uint32_t>(base + entry.offset);
  range.size = entry.storedSize;
  return true;
}

bool PackedFiles::FindStoredRange(Volume stored, const std::string& name, uint32_t& offset,
                                  uint32_t& size) {
  QFBank* bank = BankOf(stored.Number());
  StoredRange range;
  if (!bank || !StoredRangeIn(stored.Number(), *bank, name, range)) return false;
  offset = range.offset;
  size = range.size;
  return true;
}

PackedFiles::Spanned PackedFiles::FindPieces(Volume volume, const std::string& name,
                                             std::vector<StoredRange>& pieces,
                                             std::string& problem) {
  pieces.clear();
  QFBank* bank = BankOf(volume.Number());
  if (!bank) return Spanned::No;
  const BankEntry entry = bank->FindEntry(name.c_str());
  if (entry.Empty() || entry.packing != BankPacking::kSpanned) return Spanned::No;
  SpannedFile::Layout layout;
  if (!SpannedFile::ReadList(*bank, entry, layout, problem)) {
    problem = name + ": " + problem;
    return Spanned::Broken;
  }
  for (size_t i = 0; i < layout.pieces.size(); ++i) {
    const SpannedFile::Piece& piece = layout.pieces[i];
    const std::string pieceName = SpannedFile::PieceName(name, i + 1);
    QFBank* holder = BankOf(piece.volume);
    StoredRange range;
    if (!holder) {
      problem = name + ": " + VolumePath(piece.volume) + " cannot be read";
      return Spanned::Broken;
    }
    // Each piece must be a stored entry of its volume whose size equals the size the piece list
    // records.
    if (!StoredRangeIn(piece.volume, *holder, pieceName, range) || range.size != piece.size) {
      problem = name + ": piece " + std::to_string(i + 1) + " is missing from " +
                VolumePath(piece.volume) + " or does not fit the piece list";
      return Spanned::Broken;
    }
    pieces.push_back(std::move(range));
  }
  return Spanned::Yes;
}

bool PackedFiles::IsEmbedded(int volume) const {
  return volume >= 1 && static_cast<size_t>(volume) <= volumes_.size() &&
         volumes_[static_cast<size_t>(volume) - 1].size != 0;
}

QFBank* PackedFiles::BankOf(int volume) {
  // Volume 0 and negative numbers have no bank; resources are read through the lookup instead.
  if (volume < 1) return nullptr;
  if (!cachedBank_ || cachedVolume_ != volume) {
    // The old bank is released before the new one opens, so a failure leaves the cache empty and
    // the next call tries again.
    cachedBank_.reset();
    auto bank = std::make_unique<QFBank>();
    // A volume that is not embedded is opened with start and size 0, as its whole volume file.
    const VolumeExtent extent =
        IsEmbedded(volume) ? volumes_[static_cast<size_t>(volume) - 1] : VolumeExtent{};
    if (!bank->Open(VolumePath(volume).c_str(), static_cast<uint32_t>(extent.start),
                    static_cast<uint32_t>(extent.size)) ||
        !bank->LoadHeader())
      return nullptr;
    cachedBank_ = std::move(bank);
    cachedVolume_ = volume;
  }
  return cachedBank_.get();
}
