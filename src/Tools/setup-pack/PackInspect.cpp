// setup-pack inspect: reads a package as the installer does (its resources,
// the trailer or the volume files, the file list, the banks, gzip entries
// and the CRC list) and checks every packed file.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "PeFile/PeImage.h"
#include "QStream/FileBuffer.h"
#include "QStream/GzStream.h"
#include "QStream/QBank.h"
#include "QStream/QFileStream.h"
#include "QStream/QStream.h"
#include "Package/Crc32.h"
#include "Package/CrcList.h"
#include "Package/FileListFormat.h"
#include "Package/PackageLayout.h"
#include "Package/PackageTrailer.h"
#include "Package/SpannedFile.h"
#include "Strings/TextUtil.h"
#include "Tools/setup-pack/SetupPack.h"

namespace fs = std::filesystem;

namespace SetupPack {

namespace {

// Maps the standard numeric resource types to their Windows names. Named types and any other
// number print through the id's own Text().
std::string TypeName(const PeResourceId& type) {
  if (type.isName) return type.Text();
  switch (type.id) {
    case 2:
      return "BITMAP";
    case 3:
      return "ICON";
    case 4:
      return "MENU";
    case 5:
      return "DIALOG";
    case 6:
      return "STRING";
    case 10:
      return "RCDATA";
    case 14:
      return "GROUP_ICON";
    case 16:
      return "VERSION";
    case 24:
      return "MANIFEST";
    default:
      return type.Text();
  }
}

// Byte range of one embedded volume inside the package, as the trailer gives it, narrowed to 32
// bits.
struct Extent {
  uint32_t start = 0;
  uint32_t size = 0;
};

// Run opens the PE image, lists its resources, fills extents_ from the trailer and crcs_ from the
// CRC list. It then calls Check for each file-list record and checks the support files, in that
// order. Bank caches opened volumes by number. problems_ alone decides the exit code.
class Inspector {
 public:
  Inspector(const std::string& package, const std::vector<std::string>& dirs)
      : package_(package), dirs_(dirs) {}
  int Run();

 private:
  // Every problem is printed and counted, and any count above zero makes Run return 1.
  void Problem(const std::string& text) {
    std::printf("PROBLEM %s\n", text.c_str());
    ++problems_;
  }
  bool Resource(const char* name, std::string& bytes);
  void ReadTrailer(uint64_t imageEnd);
  void ReadCrcList(const std::string& support);
  QFBank* Bank(int volume);
  // The pieces of a file stored over several volumes, as byte ranges;
  // false after telling the problem.
  bool Pieces(QFBank& bank, const BankEntry& entry, const std::string& name,
              std::vector<StoredRange>& ranges);
  void Check(const FileListEntry& record);
  // The support files the CRC list names (and no packed file claimed).
  void CheckSupportFiles(const std::string& support);

  std::string package_;
  std::vector<std::string> dirs_;
  PeFileSource file_;
  std::unique_ptr<PeResourceReader> reader_;
  std::vector<Extent> extents_;
  std::map<std::string, uint32_t> crcs_;  // lower-case name -> CRC
  // Has the same keys as crcs_. An entry is set true once a packed or support file claims it, and
  // entries still false are reported at the end of Run.
  std::map<std::string, bool> crcUsed_;
  std::map<int, std::unique_ptr<QFBank>> banks_;
  std::map<int, StoredRange> volumePlaces_;  // the file and offset each bank lies at
  int problems_ = 0;
  int ok_ = 0;
  int unchecked_ = 0;
};

// False when no RCDATA resource has that name or its bytes cannot be read.
bool Inspector::Resource(const char* name, std::string& bytes) {
  PeResourceEntry entry;
  return reader_->FindRcData(name, entry) && reader_->ReadData(entry, bytes);
}

// The trailer, read with the installer's reader.
void Inspector::ReadTrailer(uint64_t imageEnd) {
  // The package is opened again as a stream because PackageTrailer::Read takes a stream and its
  // total size. If the open fails, the method returns without a problem.
  QIFStream in;
  in.Open(package_.c_str());
  if (in.Fail()) return;
  const PackageTrailer::Contents trailer = PackageTrailer::Read(in, in.GetTotalSize());
  if (trailer.signatureSize > 0)
    std::printf("signature: %lld bytes at offset %lld\n",
                static_cast<long long>(trailer.signatureSize),
                static_cast<long long>(trailer.signatureOffset));
  else
    std::printf("signature: none\n");
  // After a damaged trailer, extents_ stays empty, so Run looks for volume files instead of
  // embedded volumes.
  if (trailer.status == PackageTrailer::Status::Damaged) return Problem(trailer.problem);
  // imageEnd comes from Run: it is the end of the PE image's raw data, and embedded volumes must
  // not start before it.
  if (!trailer.volumes.empty() && static_cast<uint64_t>(trailer.volumes[0].start) < imageEnd)
    Problem("the first volume starts inside the executable image");
  for (const VolumeExtent& v : trailer.volumes)
    extents_.push_back({static_cast<uint32_t>(v.start), static_cast<uint32_t>(v.size)});
}

void Inspector::ReadCrcList(const std::string& support) {
  // The support resource is itself a bank, opened straight from the bytes in memory.
  QFBank bank;
  Diagnostics diagnostics;
  if (!bank.OpenFromBuffer(RefPtr<IFileBuffer>(
          new FileBufferFromMemory(support.data(), static_cast<uint32_t>(support.size())))) ||
      !bank.LoadHeader()) {
    Problem("the support bank cannot be read: " + diagnostics.Take());
    return;
  }
  std::printf("support bank:\n");
  bank.ForEachEntry(
      [&](const BankEntry& entry) { std::printf("  %s\t%u\n", entry.name.Text(), entry.Size()); });
  QIFStreamB in;
  if (!in.Open(bank, PackageLayout::kCrcListName)) {
    std::printf("no setup.crc in the support bank: no file can be checked\n");
    return;
  }
  std::string text;
  char buffer[4096];
  // Reads in 4 KiB chunks until Read returns zero or less.
  for (int32_t n; (n = in.Read(buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  for (const CrcListEntry& entry : CrcList::Parse(text)) {
    // Keys are lower-cased so that Check and CheckSupportFiles match names regardless of case. If
    // a name repeats, its last CRC wins.
    crcs_[LowerAscii(entry.name)] = entry.crc;
    crcUsed_[LowerAscii(entry.name)] = false;
  }
}

void Inspector::CheckSupportFiles(const std::string& support) {
  QFBank bank;
  // Opens the same bytes again. A failure here was already reported by ReadCrcList.
  if (!bank.OpenFromBuffer(RefPtr<IFileBuffer>(
          new FileBufferFromMemory(support.data(), static_cast<uint32_t>(support.size())))) ||
      !bank.LoadHeader())
    return;  // told when the list was read
  std::vector<std::string> names;
  bank.ForEachEntry([&](const BankEntry& entry) { names.push_back(entry.name.Str()); });
  for (const std::string& name : names) {
    // Stripping ".gz" lets "readme.txt.gz" match the list's "readme.txt". Names that are not
    // listed, or already claimed by a packed file or by an earlier support entry, are skipped.
    const std::string key = LowerAscii(PackageLayout::StripGzExtension(name));
    const auto it = crcs_.find(key);
    if (it == crcs_.end() || crcUsed_[key]) continue;
    crcUsed_[key] = true;
    // Kept as a base-class pointer so a gzip decoder can wrap it and take it over.
    std::unique_ptr<QIStream> stream = std::make_unique<QIFStreamB>();
    if (!static_cast<QIFStreamB&>(*stream).Open(bank, name.c_str())) {
      Problem("support file " + name + ": cannot be unpacked");
      continue;
    }
    if (PackageLayout::HasGzExtension(name))
      stream = std::make_unique<QIGzStream>(std::move(stream));
    Crc32 sum;
    char buffer[4096];
    for (int32_t n; (n = stream->Read(buffer, sizeof buffer)) > 0;)
      sum.Update(buffer, static_cast<size_t>(n));
    // The CRC covers the unpacked bytes, as the list records them.
    if (sum.Value() != it->second)
      Problem("support file " + name + ": crc differs from the CRC list");
  }
}

// Volumes 1 to extents_.size() are embedded banks at their extents. Any other number is searched
// as a volume file in dirs_, and the first folder that has it wins. Every result is cached, a
// failure as null.
QFBank* Inspector::Bank(int volume) {
  auto it = banks_.find(volume);
  if (it != banks_.end()) return it->second.get();
  auto bank = std::make_unique<QFBank>();
  Diagnostics diagnostics;
  bool opened = false;
  std::string where;
  if (volume >= 1 && static_cast<size_t>(volume) <= extents_.size()) {
    const Extent& e = extents_[static_cast<size_t>(volume - 1)];
    where = "embedded volume " + std::to_string(volume);
    opened = bank->Open(package_.c_str(), e.start, e.size);
    // volumePlaces_ keeps the file and the base offset so that Pieces can turn bank offsets into
    // file offsets. Volume files have base 0.
    volumePlaces_[volume] = {package_, e.start, e.size};
  } else {
    const std::string name = PackageLayout::VolumeFileName(volume);
    for (const std::string& dir : dirs_) {
      const std::string path = (fs::path(dir) / name).string();
      if (!FileExists(path.c_str())) continue;
      where = path;
      opened = bank->Open(path.c_str());
      volumePlaces_[volume] = {path, 0, 0};
      break;
    }
    if (where.empty()) {
      Problem("volume file " + name + " not found");
      // Caching null makes a missing volume a single problem. Later calls get null, and the
      // callers report their own problem.
      banks_[volume] = nullptr;
      return nullptr;
    }
  }
  if (!opened || !bank->LoadHeader()) {
    Problem(where + " cannot be read: " + diagnostics.Take());
    bank.reset();
  } else if (bank->IsDataShort()) {
    Problem(where + " is cut short");
  }
  return (banks_[volume] = std::move(bank)).get();
}

// Each piece k, named by PieceName with k counted from 1, must be a stored entry of the listed
// size that lies wholly inside its volume. Its range is made absolute: a piece at bank offset 64
// of volume 2, embedded at 5000, starts at 5064 in the package.
bool Inspector::Pieces(QFBank& bank, const BankEntry& entry, const std::string& name,
                       std::vector<StoredRange>& ranges) {
  SpannedFile::Layout layout;
  std::string problem;
  if (!SpannedFile::ReadList(bank, entry, layout, problem)) {
    Problem(name + ": " + problem);
    return false;
  }
  // The piece layout is printed before any piece is checked.
  std::printf("pieces %s\t%llu bytes", name.c_str(), static_cast<unsigned long long>(layout.total));
  for (const SpannedFile::Piece& piece : layout.pieces)
    std::printf("\t%u in volume %d", piece.size, piece.volume);
  std::printf("\n");
  for (size_t k = 0; k < layout.pieces.size(); ++k) {
    const SpannedFile::Piece& piece = layout.pieces[k];
    const std::string pieceName = SpannedFile::PieceName(name, k + 1);
    QFBank* holder = Bank(piece.volume);
    if (!holder) {
      Problem(pieceName + ": its volume cannot be read");
      return false;
    }
    const BankEntry stored = holder->FindEntry(pieceName.c_str());
    if (stored.Empty() || stored.packing != BankPacking::kStored ||
        stored.storedSize != piece.size ||
        static_cast<uint64_t>(stored.offset) + stored.storedSize > holder->Size()) {
      Problem(pieceName + ": not in volume " + std::to_string(piece.volume) +
              " as the piece list says");
      return false;
    }
    const StoredRange& place = volumePlaces_[piece.volume];
    ranges.push_back({place.path, place.offset + stored.offset, stored.storedSize});
  }
  return true;
}

// The record's data is read from one of three sources: a data resource, a bank entry, or the
// ranges of a spanned file. Names ending in .gz are decompressed, and the CRC of all the bytes
// read is compared with the CRC list.
void Inspector::Check(const FileListEntry& record) {
  const std::string& name = record.name;
  std::unique_ptr<QIStream> stream;
  std::string resource;
  Diagnostics diagnostics;
  if (record.volume.IsResource()) {
    if (!Resource(name.c_str(), resource)) {
      Problem(name + ": no data resource of that name");
      return;
    }
    stream = std::make_unique<QIStrStream>(resource.data(), static_cast<uint32_t>(resource.size()));
  } else if (!record.volume.IsNumbered()) {
    Problem(name + ": volume number " + std::to_string(record.volume.Number()));
    return;
  } else {
    QFBank* bank = Bank(record.volume.Number());
    if (!bank) {
      Problem(name + ": its volume cannot be read");
      return;
    }
    const BankEntry entry = bank->FindEntry(name.c_str());
    if (entry.Empty()) {
      Problem(name + ": not in volume " + std::to_string(record.volume.Number()));
      return;
    }
    if (entry.packing == BankPacking::kSpanned) {
      std::vector<StoredRange> ranges;
      if (!Pieces(*bank, entry, name, ranges)) return;
      stream = std::make_unique<RangeChainStream>(std::move(ranges));
    } else {
      // A size mismatch is reported, but the file is still checked.
      if (entry.storedSize != record.storedSize)
        Problem(name + ": stored size " + std::to_string(entry.storedSize) +
                ", the file list says " + std::to_string(record.storedSize));
      auto entryStream = std::make_unique<QIFStreamB>();
      if (!entryStream->Open(*bank, name.c_str())) {
        Problem(name + ": cannot be unpacked: " + diagnostics.Take());
        return;
      }
      stream = std::move(entryStream);
    }
  }
  QIGzStream* gz = nullptr;
  if (PackageLayout::HasGzExtension(name)) {
    // The raw pointer is kept so that IsDamaged can be asked after reading, while stream owns the
    // decoder.
    gz = new QIGzStream(std::move(stream));
    stream.reset(gz);
  }
  Crc32 sum;
  uint64_t total = 0;
  // A 256 KiB read buffer.
  std::vector<char> buffer(1 << 18);
  for (int32_t n; (n = stream->Read(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0;) {
    sum.Update(buffer.data(), static_cast<size_t>(n));
    total += static_cast<uint64_t>(n);
  }
  const uint32_t crc = sum.Value();
  // Damaged gzip data is reported before the CRC lookup, so the file counts as neither ok nor
  // unchecked.
  if (gz && gz->IsDamaged()) {
    Problem(name + ": damaged gzip data");
    return;
  }
  const std::string key = LowerAscii(PackageLayout::StripGzExtension(name));
  const auto it = crcs_.find(key);
  if (it == crcs_.end()) {
    // A file missing from the CRC list counts as unchecked, not as a problem.
    std::printf("unchecked %s (%llu bytes, crc %08x): not in the CRC list\n", name.c_str(),
                static_cast<unsigned long long>(total), crc);
    ++unchecked_;
    return;
  }
  // The entry is marked used even on a mismatch, so the final loop in Run does not report it a
  // second time.
  crcUsed_[key] = true;
  if (it->second != crc) {
    Problem(name + ": crc " + [&] {
      char text[64];
      std::snprintf(text, sizeof text, "%08x, the CRC list says %08x", crc, it->second);
      return std::string(text);
    }());
    return;
  }
  std::printf("ok %s\t%llu\t%08x\n", name.c_str(), static_cast<unsigned long long>(total), crc);
  ++ok_;
}

// Returns 1 at once if the file cannot be opened or has no readable resources. After that, every
// step runs whatever it finds, and the result is 0 only when no problem was counted.
int Inspector::Run() {
  if (!file_.Open(package_)) {
    Complain("cannot open " + package_);
    return 1;
  }
  reader_ = std::make_unique<PeResourceReader>(file_);
  if (!reader_->Open()) {
    Complain(package_ + " is no package: " + reader_->Error());
    return 1;
  }
  std::printf("package %s: %llu bytes, %s\n", package_.c_str(),
              static_cast<unsigned long long>(file_.Size()),
              reader_->Headers().is64 ? "PE32+" : "PE32");

  std::vector<PeResourceEntry> resources;
  if (!reader_->List(resources)) Problem("the resource tree is damaged");
  std::printf("resources:\n");
  for (const PeResourceEntry& r : resources)
    std::printf("  %s\t%s\tlanguage %s\t%u bytes\n", TypeName(r.type).c_str(),
                r.name.Text().c_str(), r.language.Text().c_str(), r.size);
  // What Windows shows in the file's properties.
  for (const PeResourceEntry& r : resources) {
    // Only the first VERSION resource is shown; both paths below leave the loop.
    if (!r.type.Matches(PeResourceId::Number(kPeResourceTypeVersion))) continue;
    std::string bytes;
    PeVersionInfo version;
    if (!reader_->ReadData(r, bytes) || !ReadPeVersionResource(bytes, version)) {
      Problem("the version resource cannot be read");
      break;
    }
    std::printf("version: file %u.%u.%u.%u, product %u.%u.%u.%u\n", version.fileVersion[0],
                version.fileVersion[1], version.fileVersion[2], version.fileVersion[3],
                version.productVersion[0], version.productVersion[1], version.productVersion[2],
                version.productVersion[3]);
    for (const auto& value : version.strings)
      std::printf("  %s\t%s\n", value.first.c_str(), value.second.c_str());
    break;
  }

  std::string script, strings, list, support;
  using namespace PackageLayout;
  // A missing resource is reported, and the run goes on with that string empty. script and strings
  // are checked only for presence.
  if (!Resource(kScriptResource, script))
    Problem(std::string("no ") + kScriptResource + " resource");
  if (!Resource(kStringTableResource, strings))
    Problem(std::string("no ") + kStringTableResource + " resource");
  if (!Resource(kFileListResource, list))
    Problem(std::string("no ") + kFileListResource + " resource");
  if (!Resource(kSupportResource, support))
    Problem(std::string("no ") + kSupportResource + " resource");

  // The image ends with the last section's data (or the symbol table).
  uint64_t imageEnd = reader_->Headers().sizeOfHeaders;
  for (const PeSection& s : reader_->Headers().sections)
    imageEnd = std::max<uint64_t>(imageEnd, static_cast<uint64_t>(s.rawPointer) + s.rawSize);
  ReadTrailer(imageEnd);

  std::vector<FileListEntry> records;
  // Writing the parsed records back must reproduce the resource byte for byte; otherwise the list
  // counts as damaged.
  if (!FileListFormat::Read(list.data(), list.size(), records) ||
      FileListFormat::Write(records) != list)
    Problem("the file list is damaged");
  int highest = 0;
  // The highest volume number decides how many volume files are listed.
  for (const auto& r : records) highest = std::max<int>(highest, r.volume.Number());
  if (!extents_.empty()) {
    std::printf("volumes: %zu embedded\n", extents_.size());
    for (size_t i = 0; i < extents_.size(); ++i)
      std::printf("  volume %zu: start %u, %u bytes\n", i + 1, extents_[i].start, extents_[i].size);
  } else {
    // As the installer, beside the package; then the directories given.
    const fs::path dir = fs::path(package_).parent_path();
    // The package's own folder is searched first, and an empty parent becomes ".". Bank searches
    // dirs_ later, so this order applies to Check as well.
    dirs_.insert(dirs_.begin(), dir.empty() ? std::string(".") : dir.string());
    std::printf("volumes: in volume files\n");
    for (int v = 1; v <= highest; ++v) {
      std::string where = "missing";
      for (const std::string& d : dirs_) {
        const fs::path path = fs::path(d) / PackageLayout::VolumeFileName(v);
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) {
          where = path.string() + ", " + std::to_string(fs::file_size(path, ec)) + " bytes";
          break;
        }
      }
      std::printf("  %s: %s\n", PackageLayout::VolumeFileName(v).c_str(), where.c_str());
    }
  }
  std::printf("file list: %zu entries\n", records.size());
  for (const auto& r : records)
    std::printf("  %s\t%u\tvolume %d\n", r.name.c_str(), r.storedSize, r.volume.Number());

  // crcs_ must be filled before Check. CheckSupportFiles runs after it so that names already
  // claimed by packed files are skipped.
  if (!support.empty()) ReadCrcList(support);
  std::printf("check:\n");
  for (const auto& r : records) Check(r);
  if (!support.empty()) CheckSupportFiles(support);
  // Any listed name that no packed file or support file claimed is reported here.
  for (const auto& used : crcUsed_)
    if (!used.second)
      Problem("the CRC list names " + used.first + ", which the package does not hold");
  std::printf("%d ok, %d unchecked, %d problem(s)\n", ok_, unchecked_, problems_);
  return problems_ == 0 ? 0 : 1;
}

}  // namespace

int Inspect(const std::string& package, const std::vector<std::string>& extraVolumeDirs) {
  Inspector inspector(package, extraVolumeDirs);
  return inspector.Run();
}

}  // namespace SetupPack
