// setup-pack build: payload tree -> banks -> volumes, support banks and the
// file list as data resources of a copy of the installer executable.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Os/LargeFile.h"
#include "Package/ContainedPath.h"
#include "Package/Crc32.h"
#include "Package/CrcList.h"
#include "Package/FileListFormat.h"
#include "Package/PackageLayout.h"
#include "Package/PackageTrailer.h"
#include "Package/ScriptGrammar.h"
#include "Package/ScriptLines.h"
#include "Package/SpannedFile.h"
#include "PeFile/PeImage.h"
#include "PeFile/PeResourceWriter.h"
#include "QStream/BankWriter.h"
#include "QStream/QBank.h"
#include "QStream/QFileStream.h"
#include "QStream/QStream.h"
#include "QStream/SerializeBin.h"
#include "Setup/BuiltInTexts.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"
#include "Stringtable/Stringtable.h"
#include "Tools/setup-pack/ChecksumFileStream.h"
#include "Tools/setup-pack/GzipMembers.h"
#include "Tools/setup-pack/ProgressLine.h"
#include "Tools/setup-pack/ScriptCheck.h"
#include "Tools/setup-pack/SetupPack.h"

namespace fs = std::filesystem;

namespace SetupPack {

namespace {

enum class Packing { Stored, Gzip, Lzss };

struct PackFile {
  std::string name;     // in the bank and the file list, with backslashes
  std::string crcName;  // in the CRC list: the name without ".gz"
  std::string source;   // the payload file
  std::string data;     // the file the bank reads: the source or its gzip copy
  Packing packing = Packing::Stored;
  uint64_t size = 0;
  uint32_t mtime = 0;
  uint64_t estimate = 0;  // bytes in the volume; exact but for LZSS (worst case)
  uint32_t crc = 0;
  int disc = 0;
  int volume = 0;
  uint32_t storedSize = 0;  // as the file list keeps it: at most 4 GiB - 1
  // A file larger than a volume: its pieces, each in its volume (volume then
  // holds the piece list). Empty for a file kept whole.
  std::vector<SpannedFile::Piece> pieces;
  std::string error;
};

// The bytes of the file in volume v: the whole file, or its pieces there.
uint64_t BytesIn(const PackFile& f, int v) {
  if (f.pieces.empty()) return f.volume == v ? f.estimate : 0;
  uint64_t bytes = 0;
  for (const SpannedFile::Piece& piece : f.pieces)
    if (piece.volume == v) bytes += piece.size;
  return bytes;
}

// Whether volume v holds any of the file: the file, its piece list or a piece.
bool Holds(const PackFile& f, int v) { return f.volume == v || BytesIn(f, v) > 0; }

constexpr size_t kChunk = 1 << 18;
constexpr uint64_t kEntryHeader = 1 + kBankEntryFieldsSize;
// A package file's trailer gives volume offsets as signed 32-bit numbers.
constexpr uint64_t kPackageLimit = 0x80000000ull;
constexpr int kMaxVolumes = 127;  // the file list keeps the volume in a signed byte
// A bank's offsets are 32-bit; volumes stay below 4 GiB.
constexpr uint64_t kMaxVolumeSize = UINT32_MAX;
// Volume files when the publisher sets no size: 2 GiB less a margin, so each
// fits a FAT32 stick or a DVD layer and reads on every system.
constexpr uint64_t kDefaultVolumeSize = 0x80000000ull - (1u << 20);
// A piece is not cut smaller than this to fill the end of a volume.
constexpr uint64_t kMinPiece = 1u << 20;
// CRC list lines are kept within 1023 characters, which every installer reads whole.
constexpr size_t kMaxCrcLine = 1023;

class BuildError {
 public:
  explicit BuildError(std::string m) : message(std::move(m)) {}
  std::string message;
};

[[noreturn]] void Throw(const std::string& message) { throw BuildError(message); }

uint64_t LzssWorstCase(uint64_t n) { return n + n / 8 + 1 + 4; }

uint32_t FileTime(const fs::path& path) {
  // Seconds since 1970, as the bank writer takes them from the file server.
  return FileTimestamp(path.string().c_str());
}

std::string ReadWhole(const std::string& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Throw(std::string("cannot read the ") + what + " " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Throw(std::string("cannot read the ") + what + " " + path);
  return bytes;
}

// Every regular file below dir, with its name relative to dir in
// backslashes, sorted without regard to case (then by bytes).
std::vector<std::pair<std::string, fs::path>> ListTree(const std::string& dir, const char* what) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec))
    Throw(std::string("the ") + what + " directory " + dir + " does not exist");
  std::vector<std::pair<std::string, fs::path>> files;
  fs::recursive_directory_iterator it(dir, ec), end;
  if (ec) Throw("cannot read " + dir + ": " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) Throw("cannot read " + dir + ": " + ec.message());
    const fs::path& path = it->path();
    if (it->is_directory(ec)) continue;
    if (!it->is_regular_file(ec)) Throw(path.string() + " is not a regular file");
    std::string name = path.lexically_relative(dir).generic_string();
    name = WindowsPath::WithBackslashes(std::move(name));
    files.emplace_back(name, path);
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    const std::string x = LowerAscii(a.first), y = LowerAscii(b.first);
    return x != y ? x < y : a.first < b.first;
  });
  return files;
}

void CheckName(const std::string& name) {
  if (name.size() > kBankMaxNameLength)
    Throw("name too long for a bank (" + std::to_string(name.size()) + " bytes, at most " +
          std::to_string(kBankMaxNameLength) + "): " + name.substr(0, 60) + "...");
  if (!IsSafeBankPath(name.c_str())) Throw("name not usable in a bank: " + name);
}

std::string FileListBytes(const std::vector<PackFile>& files) {
  std::vector<FileListEntry> entries;
  entries.reserve(files.size());
  for (const PackFile& f : files) entries.push_back({f.name, f.storedSize, Volume(f.volume)});
  return FileListFormat::Write(entries);
}

// Reads the file through zlib's gzip reader (which passes other data
// through), as the installer unpacks a ".gz" file, or as it is.
bool CrcOfFile(const std::string& path, bool gunzip, uint32_t& crc, std::string& error) {
  Crc32 sum;
  std::vector<char> buffer(kChunk);
  if (gunzip) {
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) {
      error = "cannot read " + path;
      return false;
    }
    int n;
    while ((n = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
      sum.Update(buffer.data(), static_cast<size_t>(n));
    gzclose(in);
    if (n < 0) {
      error =
          path +
          " ends in the name \".gz\" but is damaged gzip data (the installer unpacks such files)";
      return false;
    }
  } else {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
      error = "cannot read " + path;
      return false;
    }
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) sum.Update(buffer.data(), n);
    const bool bad = std::ferror(in) != 0;
    std::fclose(in);
    if (bad) {
      error = "cannot read " + path;
      return false;
    }
  }
  crc = sum.Value();
  return true;
}

// The CRC of a file of a tree as the installer finds it (a ".gz" unpacked).
uint32_t TreeFileCrc(const std::pair<std::string, fs::path>& file) {
  uint32_t crc = 0;
  std::string error;
  if (!CrcOfFile(file.second.string(), PackageLayout::HasGzExtension(file.first), crc, error))
    Throw(error);
  return crc;
}

// Removes what a failed or finished build leaves behind.
struct Cleanup {
  std::vector<std::string> files;
  std::string directory;
  ~Cleanup() {
    std::error_code ec;
    for (const auto& f : files) fs::remove(f, ec);
    if (!directory.empty()) fs::remove_all(directory, ec);
  }
};

std::string TempName(const std::string& path) {
  return path + ".part" +
         std::to_string(static_cast<unsigned>(
             std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFF));
}

// Which disc each file goes on: the script's C lines open discs, and the
// files its D, F and X lines name belong to the disc open at that line.
// Files no disc line names go on the first disc.
void AssignDiscs(const std::string& script, const std::vector<DiscOption>& discs,
                 std::vector<PackFile>& files, bool quiet) {
  if (script.find("\r\n") == std::string::npos && script.find('\n') != std::string::npos)
    Complain(
        "warning: the script's lines end in LF alone; the installer splits lines at CR LF only");
  std::vector<int> assigned(files.size(), -1);
  int disc = -1;
  bool anyDiscLine = false;
  for (const ScriptLine& scriptLine : ReadScriptLines(script)) {
    if (scriptLine.text.size() < 3) continue;
    const ScriptGrammar::Line line = ScriptGrammar::ParseLine(scriptLine.text);
    const char code = line.rule ? line.rule->code[0] : 0;
    if (code == 'C') {
      // The label even of a line the installer would refuse: the build names the disc.
      const std::string& label = line.fields[0];
      disc = -1;
      for (size_t d = 0; d < discs.size(); ++d)
        if (EqualsNoCase(discs[d].label, label)) disc = static_cast<int>(d);
      if (disc < 0) Throw("the script's disc \"" + label + "\" has no --disc option");
      anyDiscLine = true;
      continue;
    }
    if ((code != 'D' && code != 'F' && code != 'X') || !line.complete) continue;
    const std::string source = LowerAscii(line.fields[0]);
    const int target = disc < 0 ? 0 : disc;
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string name = LowerAscii(files[i].name);
      const bool named = code == 'D' ? name.compare(0, source.size(), source) == 0 : name == source;
      if (!named) continue;
      if (assigned[i] >= 0 && assigned[i] != target)
        Throw(files[i].name + " is named under two discs (\"" +
              discs[static_cast<size_t>(assigned[i])].label + "\" and \"" +
              discs[static_cast<size_t>(target)].label + "\")");
      assigned[i] = target;
    }
  }
  if (!anyDiscLine && !quiet)
    Complain("warning: the script has no disc line; every file goes on the first disc");
  for (size_t i = 0; i < files.size(); ++i) files[i].disc = assigned[i] < 0 ? 0 : assigned[i];
}

// Splits the files into volumes: in name order, disc after disc, a new
// volume whenever the next file would pass the volume size. A file larger
// than a volume is cut into pieces: its piece list and first piece go where
// the volume in hand has room, the next pieces fill the volumes after it.
int AssignVolumes(std::vector<PackFile>& files, uint64_t volumeSize, int discCount) {
  int volume = 0;
  for (int disc = 0; disc < discCount; ++disc) {
    uint64_t used = 0;
    bool open = false;
    auto next = [&] {
      ++volume;
      used = kEntryHeader;  // the terminator entry
      open = true;
    };
    for (PackFile& f : files) {
      if (f.disc != disc) continue;
      f.pieces.clear();
      const uint64_t need = kEntryHeader + f.name.size() + f.estimate;
      if (!volumeSize || kEntryHeader + need <= volumeSize) {
        if (!open || (volumeSize && used + need > volumeSize)) next();
        used += need;
        f.volume = volume;
        continue;
      }
      // An LZSS entry is unpacked whole by the bank: it cannot be cut.
      if (f.packing == Packing::Lzss)
        Throw(f.name + " needs " + std::to_string(need) + " bytes packed with LZSS, more than a " +
              "volume of " + std::to_string(volumeSize) + " (store it or pack it with --gzip)");
      // A piece's entry: the name with "|" and up to three digits.
      const uint64_t pieceHeader = kEntryHeader + f.name.size() + 4;
      const uint64_t list = kEntryHeader + f.name.size() + SpannedFile::kMaxListSize;
      if (2 * kEntryHeader + list + pieceHeader + kMinPiece > volumeSize)
        Throw("--volume-size " + std::to_string(volumeSize) + " is too small to hold a piece of " +
              f.name);
      if (!open || used + list + pieceHeader + kMinPiece > volumeSize) next();
      used += list;
      f.volume = volume;
      for (uint64_t left = f.estimate; left > 0;) {
        if (used + pieceHeader + kMinPiece > volumeSize) next();
        const uint64_t piece = std::min(left, volumeSize - used - pieceHeader);
        f.pieces.push_back({volume, static_cast<uint32_t>(piece)});
        used += pieceHeader + piece;
        left -= piece;
      }
      if (f.pieces.size() > SpannedFile::kMaxPieces)
        Throw(f.name + " needs more than " + std::to_string(SpannedFile::kMaxPieces) +
              " volumes (choose a larger --volume-size)");
    }
  }
  if (volume > kMaxVolumes)
    Throw("the payload needs " + std::to_string(volume) + " volumes; at most " +
          std::to_string(kMaxVolumes) + " can be numbered (choose a larger --volume-size)");
  return volume;
}

// The bank of one volume.
void AddVolumeFiles(BankWriter& bank, const std::vector<PackFile>& files, int volume) {
  for (const PackFile& f : files) {
    if (!Holds(f, volume)) continue;
    bool added = true;
    if (f.pieces.empty()) {
      added = bank.AddFile(
          f.name.c_str(), f.data.c_str(),
          f.packing == Packing::Lzss ? BankWriter::Packing::Lzss : BankWriter::Packing::Stored);
    } else {
      if (f.volume == volume)
        added = bank.AddData(f.name.c_str(), SpannedFile::Write({f.estimate, f.pieces}),
                             BankWriter::Packing::Spanned, f.mtime);
      uint64_t start = 0;
      for (size_t k = 0; added && k < f.pieces.size(); start += f.pieces[k++].size)
        if (f.pieces[k].volume == volume)
          added = bank.AddFileRange(SpannedFile::PieceName(f.name, k + 1).c_str(), f.data.c_str(),
                                    start, f.pieces[k].size, f.mtime);
    }
    if (!added) Throw(bank.Error());
  }
}

// The stored sizes the banks were written with, read back as the installer
// will read them.
void ReadStoredSizes(std::vector<PackFile>& files, int volume, const std::string& path,
                     uint32_t start, uint32_t size) {
  Diagnostics diagnostics;
  QFBank bank;
  if (!bank.Open(path.c_str(), start, size) || !bank.LoadHeader())
    Throw("cannot read back volume " + std::to_string(volume) + ": " + diagnostics.Take());
  for (PackFile& f : files) {
    for (size_t k = 0; k < f.pieces.size(); ++k) {
      if (f.pieces[k].volume != volume) continue;
      const std::string piece = SpannedFile::PieceName(f.name, k + 1);
      if (bank.FindEntry(piece.c_str()).storedSize != f.pieces[k].size)
        Throw("volume " + std::to_string(volume) + " lacks " + piece);
    }
    if (f.volume != volume) continue;
    const BankEntry entry = bank.FindEntry(f.name.c_str());
    if (entry.Empty()) Throw("volume " + std::to_string(volume) + " lacks " + f.name);
    // The list keeps 32 bits: a larger file says so with the largest value.
    f.storedSize = f.pieces.empty()
                       ? entry.storedSize
                       : static_cast<uint32_t>(std::min<uint64_t>(f.estimate, UINT32_MAX));
  }
}

// prefix goes before every name (the installer unpacks the DirectX bank
// into the temporary folder and runs it from its "DirectX" folder).
std::string BankOfTree(const std::string& dir, const char* what, const std::string* crcList,
                       const std::string& prefix = std::string()) {
  BankWriter bank;
  // Packed: a product of 40,000 files has a list of 3 MB, which the package
  // carries in its resource section and Wine holds in memory for the whole
  // run. Every installer reads LZSS entries of its banks.
  if (crcList && !bank.AddData(PackageLayout::kCrcListName, *crcList, BankWriter::Packing::Lzss))
    Throw(bank.Error());
  if (!dir.empty()) {
    for (const auto& file : ListTree(dir, what)) {
      CheckName(file.first);
      if (crcList && EqualsNoCase(file.first, PackageLayout::kCrcListName))
        Throw("the support directory holds a setup.crc; setup-pack makes that file itself");
      if (!bank.AddFile((prefix + file.first).c_str(), file.second.string().c_str()))
        Throw(bank.Error());
    }
  }
  std::string bytes;
  if (!bank.WriteToMemory(bytes))
    Throw(std::string("cannot build the ") + what + " bank: " + bank.Error());
  return bytes;
}

void WriteAt(const std::string& path, uint64_t offset, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  bool ok = file != nullptr;
  if (ok) {
    ok = LargeFile::SeekTo(file, offset);
    ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = (std::fclose(file) == 0) && ok;
  }
  if (!ok) Throw("cannot write " + path);
}

// Writes the header's checksum, the one the system computes over the whole
// file: the image as finally written, then the volumes and the trailer
// behind it, summed as they were written (tail) or, when that could not be
// followed, read back from the file.
void WriteWholeFileChecksum(const std::string& path, const std::string& image,
                            uint32_t checkSumOffset, const PeChecksum* tail) {
  PeChecksum checksum(checkSumOffset);
  checksum.Update(image.data(), image.size());
  if (!tail || !checksum.Append(*tail)) {
    PeFileSource file;
    if (!file.Open(path)) Throw("cannot read back " + path);
    std::vector<char> chunk(4u << 20);
    for (uint64_t at = image.size(); at < file.Size();) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), file.Size() - at));
      if (!file.ReadAt(at, chunk.data(), n)) Throw("cannot read back " + path);
      checksum.Update(chunk.data(), n);
      at += n;
    }
  }
  std::string field;
  for (int i = 0; i < 4; ++i) field += static_cast<char>((checksum.Value() >> (8 * i)) & 0xFF);
  WriteAt(path, checkSumOffset, field);
}

void WriteNew(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file) ok = (std::fclose(file) == 0) && ok;
  if (!ok) Throw("cannot write " + path);
}

class Builder {
 public:
  explicit Builder(const BuildOptions& options)
      : o_(options),
        volumeSize_(options.volumeSize == 0 && options.volumeFiles ? kDefaultVolumeSize
                                                                   : options.volumeSize) {}
  void Run();

 private:
  void CollectPayload();
  void PlaceUninstallers(const std::string& tempDir);
  void PackInThreads(const std::string& tempDir);
  std::string CrcList();
  void PrepareResources();
  std::string Image();
  void WriteEmbedded();
  void WriteVolumeFiles();
  // Where volume files of a disc go.
  std::string VolumeDirectory(int disc) const;
  void Say(const std::string& text) const {
    if (!o_.quiet) std::printf("%s\n", text.c_str());
  }
  bool ShowProgress() const { return !o_.quiet && isatty(fileno(stderr)); }
  // "writing volume 2 of 5, 310 MB" on a terminal, the line ended after the last.
  void ShowWriting(int volume) const {
    if (!ShowProgress()) return;
    uint64_t bytes = 0;
    for (const PackFile& f : files_) bytes += BytesIn(f, volume);
    std::fprintf(stderr, "\rsetup-pack: writing volume %d of %d, %llu MB%20s%s", volume, volumes_,
                 static_cast<unsigned long long>(bytes >> 20), "", volume == volumes_ ? "\n" : "");
  }
  void CheckInputs();
  void MakeExecutable(const std::string& path) const;
  // The signed copy of file (written to target), or the build stops.
  std::string Signed(const std::string& file, const std::string& target, const std::string& what) {
    std::string error;
    if (!RunSignCommand(o_.signCommand, file, target, error)) Throw(error);
    Say("signed " + what);
    return target;
  }
  // The package's temporary file, signed when a command is given.
  std::string SignedPackage(const std::string& temp) {
    if (o_.signCommand.empty()) return temp;
    const std::string target = TempName(o_.output);
    cleanup_.files.push_back(target);
    return Signed(temp, target, o_.output);
  }

  const BuildOptions& o_;
  const uint64_t volumeSize_;
  Cleanup cleanup_;
  std::vector<PackFile> files_;
  int volumes_ = 0;
  PeResourceWriter writer_;
  std::string script_, strings_, support_, directx_;
  std::vector<std::pair<int, int>> discVolumes_;  // first and last volume of each disc
  bool progressShown_ = false;
};

void Builder::CollectPayload() {
  for (const auto& file : ListTree(o_.payload, "payload")) {
    PackFile f;
    f.source = file.second.string();
    const bool gzip =
        std::any_of(o_.gzipPatterns.begin(), o_.gzipPatterns.end(),
                    [&](const std::string& p) { return WildcardMatch(p, file.first); });
    const bool lzss =
        std::any_of(o_.lzssPatterns.begin(), o_.lzssPatterns.end(),
                    [&](const std::string& p) { return WildcardMatch(p, file.first); });
    if (gzip && lzss) Throw(file.first + " matches both a --gzip and an --lzss pattern");
    f.packing = gzip ? Packing::Gzip : lzss ? Packing::Lzss : Packing::Stored;
    f.name = gzip ? file.first + ".gz" : file.first;
    f.crcName = PackageLayout::StripGzExtension(f.name);
    CheckName(f.name);
    std::error_code ec;
    f.size = fs::file_size(file.second, ec);
    if (ec) Throw("cannot read " + f.source);
    if (f.size > UINT32_MAX && !o_.volumeFiles)
      Throw(f.source + " is 4 GiB or more; a package file cannot hold it: use --volumes files " +
            "(files larger than a volume are stored in pieces)");
    f.mtime = FileTime(file.second);
    f.data = f.source;
    files_.push_back(std::move(f));
  }
  // Names compare without regard to case in banks and in the file list.
  for (size_t i = 1; i < files_.size(); ++i)
    if (EqualsNoCase(files_[i - 1].name, files_[i].name))
      Throw("two payload files have the same name but for case: " + files_[i - 1].name + ", " +
            files_[i].name);
}

// The U lines' uninstaller names, as the installer reads them (the text from
// index 4 to the next ":"), that name a file below the installation folder.
std::vector<std::string> UninstallerNames(const std::string& script) {
  std::vector<std::string> names;
  for (const ScriptLine& scriptLine : ReadScriptLines(script)) {
    const std::string& line = scriptLine.text;
    if (line.size() <= 4 || (line[0] != 'U' && line[0] != 'u') || line[1] != ':') continue;
    const size_t c1 = line.find(':', 4);
    if (c1 == std::string::npos || line.find(':', c1 + 1) == std::string::npos) continue;
    std::string name = line.substr(4, c1 - 4);
    name = WindowsPath::WithBackslashes(std::move(name));
    if (!ContainedPath::IsContained(name)) {
      Complain("warning: the uninstaller " + name + " of line " +
               std::to_string(scriptLine.number) + " is not a path inside the installation " +
               "folder; --uninstaller does not place it");
      continue;
    }
    bool seen = false;
    for (const std::string& known : names) seen = seen || EqualsNoCase(known, name);
    if (!seen) names.push_back(name);
  }
  return names;
}

void Builder::PlaceUninstallers(const std::string& tempDir) {
  if (o_.uninstaller.empty()) return;
  const std::string program = ReadWhole(o_.uninstaller, "uninstaller");
  const std::string strings = ReadWhole(o_.strings, "string table");
  const std::vector<std::string> names = UninstallerNames(ReadWhole(o_.script, "script"));
  if (names.empty()) Complain("warning: the script has no U line: --uninstaller places nothing");
  for (size_t i = 0; i < names.size(); ++i) {
    // Each copy knows its name in the folder, and so the installation folder.
    PeResourceWriter writer;
    if (!writer.LoadStub(program))
      Throw("the uninstaller " + o_.uninstaller + " cannot be used: " + writer.Error());
    writer.SetRcData(PackageLayout::kStringTableResource, strings);
    writer.SetRcData(PackageLayout::kUninstallerNameResource, names[i]);
    std::string image;
    if (!writer.Build(image))
      Throw("cannot add the resources to the uninstaller: " + writer.Error());
    std::string copy = tempDir + "/uninstaller-" + std::to_string(i) + ".exe";
    WriteNew(copy, image);
    // Signed once the packer has written into it: it reaches the player so.
    if (!o_.signCommand.empty())
      copy = Signed(copy, tempDir + "/signed-" + std::to_string(i) + ".exe", names[i]);
    std::error_code ec;
    fs::last_write_time(copy, fs::last_write_time(o_.uninstaller, ec), ec);
    PackFile f;
    f.name = f.crcName = names[i];
    CheckName(f.name);
    f.source = f.data = copy;
    f.size = fs::file_size(copy, ec);
    if (ec) Throw("cannot read " + copy);
    f.mtime = FileTime(o_.uninstaller);
    const auto same = std::find_if(files_.begin(), files_.end(), [&](const PackFile& other) {
      return EqualsNoCase(PackageLayout::StripGzExtension(other.name), f.name);
    });
    if (same != files_.end()) {
      Say("the payload's " + same->name + " is replaced by " + o_.uninstaller);
      *same = std::move(f);
    } else {
      files_.push_back(std::move(f));
    }
  }
  std::sort(files_.begin(), files_.end(), [](const PackFile& a, const PackFile& b) {
    const std::string x = LowerAscii(a.name), y = LowerAscii(b.name);
    return x != y ? x < y : a.name < b.name;
  });
}

void Builder::PackInThreads(const std::string& tempDir) {
  std::vector<PackJob> jobs(files_.size());
  for (size_t i = 0; i < files_.size(); ++i) {
    const PackFile& f = files_[i];
    jobs[i].source = f.source;
    jobs[i].size = f.size;
    jobs[i].mtime = f.mtime;
    jobs[i].gzip = f.packing == Packing::Gzip;
    if (jobs[i].gzip) jobs[i].target = tempDir + "/" + std::to_string(i) + ".gz";
  }
  // Files kept as they are, or packed with LZSS by the bank, are only read for their CRC.
  auto crcOnly = [&](PackJob& job) {
    const PackFile& f = files_[static_cast<size_t>(&job - jobs.data())];
    CrcOfFile(job.source, PackageLayout::HasGzExtension(f.name), job.crc, job.error);
  };
  unsigned threads =
      o_.threads > 0 ? static_cast<unsigned>(o_.threads) : std::thread::hardware_concurrency();
  threads = std::max(1u, std::min<unsigned>(threads, 16));
  PackProgress done;
  // Long packs show how far they are on a terminal; a log stays clean.
  std::atomic<bool> finished{false};
  std::thread progress;
  if (ShowProgress()) {
    uint64_t total = 0;
    for (const PackFile& f : files_) total += f.size;
    progress = std::thread([&, total] {
      ProgressLine line(total, files_.size());
      const auto start = std::chrono::steady_clock::now();
      const auto step = std::chrono::milliseconds(50);
      size_t width = 0;
      for (int ticks = 0; !finished; ++ticks) {
        std::this_thread::sleep_for(step);
        if (ticks % 5 != 4) continue;
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        const std::string text = "setup-pack: " + line.At(seconds.count(), done.bytes, done.files);
        // Spaces over what is left of a longer line before it.
        std::fprintf(stderr, "\r%s%*s", text.c_str(),
                     static_cast<int>(width > text.size() ? width - text.size() : 0), "");
        width = text.size();
        progressShown_ = true;
      }
    });
  }
  RunPackJobs(jobs, o_.gzipLevel, threads, crcOnly, done);
  finished = true;
  if (progress.joinable()) progress.join();
  if (progressShown_) std::fprintf(stderr, "\rsetup-pack: read %zu files%60s\n", files_.size(), "");
  for (size_t i = 0; i < files_.size(); ++i) {
    PackFile& f = files_[i];
    const PackJob& job = jobs[i];
    if (!job.error.empty()) Throw(job.error);
    f.crc = job.crc;
    if (f.packing != Packing::Gzip) {
      f.estimate = f.packing == Packing::Lzss ? LzssWorstCase(f.size) : f.size;
      continue;
    }
    f.data = job.target;
    f.estimate = job.packedSize;
    // The bank takes the entry's time from the file it reads.
    std::error_code ec;
    fs::last_write_time(f.data, fs::last_write_time(f.source, ec), ec);
    // Gzip data whose time could not be set would make the package differ run by run.
    if (ec) Throw("cannot set the time of " + f.data);
  }
}

// Every file the installer may copy is listed, payload and support files
// alike: to the installer a file the package's list leaves out is damage.
std::string Builder::CrcList() {
  std::string list;
  auto add = [&](const std::string& name, uint32_t crc) {
    if (name.size() + 9 > kMaxCrcLine)
      Throw("name too long for the CRC list: " + name.substr(0, 60) + "...");
    list += CrcList::FormatLine(name, crc);
  };
  for (const PackFile& f : files_) add(f.crcName, f.crc);
  if (o_.support.empty()) return list;
  for (const auto& file : ListTree(o_.support, "support")) {
    if (EqualsNoCase(file.first, PackageLayout::kCrcListName)) continue;  // refused when banked
    const std::string name = PackageLayout::StripGzExtension(file.first);
    // A payload file of the same name is the one installed under it.
    const bool packed = std::any_of(files_.begin(), files_.end(), [&](const PackFile& f) {
      return EqualsNoCase(f.crcName, name);
    });
    if (!packed) add(name, TreeFileCrc(file));
  }
  return list;
}

bool FindDefaultText(const std::string& key, std::string& text) {
  SharedString found;
  if (!TryFindLocalizedString(key.c_str(), found)) return false;
  // As the installer inserts it into the script's lines.
  text = UnescapeTableText(found.Str());
  return true;
}

// The script against the payload, the support folder and the table, before
// anything is written: every problem is told, with its line.
void Builder::CheckInputs() {
  strings_ = ReadWhole(o_.strings, "string table");
  ScriptCheckInput input;
  input.table = &strings_;
  // The default column: English, or the first where there is none.
  SetStringtableLanguage("English");
  Diagnostics diagnostics;
  const std::string tableProblem = StringTableProblem(strings_);
  input.haveTable =
      tableProblem.empty() && LoadStringtable("global", o_.strings.c_str(), 0.0f, true);
  input.script = ReadWhole(o_.script, "script");
  for (const PackFile& f : files_) {
    const bool gzip = f.packing == Packing::Gzip;
    input.payload.push_back({gzip ? f.name.substr(0, f.name.size() - 3) : f.name, f.size, gzip});
  }
  if (!o_.support.empty())
    for (const auto& file : ListTree(o_.support, "support")) input.support.push_back(file.first);
  input.findText = FindDefaultText;
  ScriptCheckResult result = CheckProduct(input);
  if (!input.haveTable) {
    // The table's own findings say where it went wrong; without a table the
    // script's findings would only repeat that its keys are missing.
    for (const Finding& f : result.findings)
      if (f.file != "setup.dat" && f.level == Finding::Level::Error)
        Throw("--strings " + o_.strings + " is no string table: " + f.text +
              (f.line ? " (line " + std::to_string(f.line) + ")" : ""));
    Throw("--strings " + o_.strings +
          " is no string table: " + (tableProblem.empty() ? diagnostics.Take() : tableProblem));
  }
  int errors = 0;
  for (const Finding& f : result.findings) {
    Complain(FindingLine(f));
    if (f.level == Finding::Level::Error) ++errors;
  }
  if (errors) Throw(std::to_string(errors) + " error(s) in " + o_.script + ": nothing was written");
  script_ = std::move(result.packedScript);
}

void Builder::MakeExecutable(const std::string& path) const {
  // Publishers copy the package to where it is run; it is a program.
  std::error_code ec;
  fs::permissions(path,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace, ec);
  if (ec) Complain("warning: cannot make " + path + " executable: " + ec.message());
}

std::string Builder::VolumeDirectory(int disc) const {
  if (o_.discs.empty()) {
    const fs::path dir = fs::path(o_.output).parent_path();
    return dir.empty() ? std::string(".") : dir.string();
  }
  // The installer looks for volume files in the directory it was started
  // from, on whichever disc is in the drive: the same place on every disc.
  const fs::path first = fs::absolute(o_.discs[0].directory).lexically_normal();
  const fs::path out = fs::absolute(o_.output).parent_path().lexically_normal();
  const fs::path relative = out.lexically_relative(first);
  return (fs::path(o_.discs[static_cast<size_t>(disc)].directory) / relative)
      .lexically_normal()
      .string();
}

void Builder::PrepareResources() {
  std::string stub = ReadWhole(o_.stub, "stub");
  if (!writer_.LoadStub(stub)) Throw("the stub " + o_.stub + " cannot be used: " + writer_.Error());
  SharedString titleFormat;
  TryFindLocalizedString("SETUP_STR_APP_NAME", titleFormat);
  PeVersionInfo version;
  std::string error;
  if (!PackageVersionInfo(script_, UnescapeTableText(titleFormat.Str()),
                          fs::path(o_.output).filename().string(), o_.versionInfo, version, error))
    Throw(error);
  writer_.SetVersionInfo(WritePeVersionResource(version));
  // The publisher's icon in place of the stub's.
  if (!o_.icon.empty() && !writer_.SetIcon(ReadWhole(o_.icon, "icon")))
    Throw("the icon " + o_.icon + " cannot be used: " + writer_.Error());
  const std::string crcList = CrcList();
  support_ = BankOfTree(o_.support, "support", &crcList);
  if (!o_.directx.empty()) directx_ = BankOfTree(o_.directx, "DirectX", nullptr, "DirectX\\");
}

std::string Builder::Image() {
  writer_.SetRcData(PackageLayout::kScriptResource, script_);
  writer_.SetRcData(PackageLayout::kStringTableResource, strings_);
  writer_.SetRcData(PackageLayout::kFileListResource, FileListBytes(files_));
  writer_.SetRcData(PackageLayout::kSupportResource, support_);
  if (!o_.directx.empty()) writer_.SetRcData(PackageLayout::kDirectXResource, directx_);
  std::string image;
  if (!writer_.Build(image)) Throw("cannot add the resources to the stub: " + writer_.Error());
  return image;
}

void Builder::WriteEmbedded() {
  // The file list's sizes are known only once the volumes are written; its
  // length does not depend on them, so it is written twice.
  std::string image = Image();
  uint64_t low = image.size() + 4 + 9 + 4ull * volumes_, high = low;
  for (int v = 1; v <= volumes_; ++v) {
    low += kEntryHeader;
    high += kEntryHeader;
  }
  for (const PackFile& f : files_) {
    low += kEntryHeader + f.name.size() + (f.packing == Packing::Lzss ? f.size / 9 : f.estimate);
    high += kEntryHeader + f.name.size() + f.estimate;
  }
  const std::string advice =
      "a package file of 2 GiB or more cannot describe its volumes; use --volumes files "
      "(with --volume-size) to write setup01.bin, setup02.bin, ... beside it";
  if (low >= kPackageLimit || high > UINT32_MAX)
    Throw("the package would be about " + std::to_string(low) + " bytes: " + advice);

  const std::string temp = TempName(o_.output);
  cleanup_.files.push_back(temp);
  std::vector<int32_t> sizes;
  const uint32_t checkSumOffset = writer_.StubHeaders().CheckSumOffset();
  PeChecksum tail(checkSumOffset);
  bool summed = false;
  {
    ChecksumFileStream out(temp.c_str(), checkSumOffset, image.size());
    if (out.Fail()) Throw("cannot create " + temp);
    out.Write(image.data(), static_cast<int32_t>(image.size()));
    for (int v = 1; v <= volumes_; ++v) {
      ShowWriting(v);
      BankWriter bank;
      AddVolumeFiles(bank, files_, v);
      out.StartVolume();
      const uint32_t start = out.TellP();
      if (!bank.Write(out)) Throw("cannot write volume " + std::to_string(v) + ": " + bank.Error());
      const uint64_t size = out.TellP() - start;
      if (start + size >= kPackageLimit) Throw("the package passes 2 GiB: " + advice);
      sizes.push_back(static_cast<int32_t>(size));
    }
    const std::string trailer = PackageTrailer::Write(sizes);
    out.Write(trailer.data(), static_cast<int32_t>(trailer.size()));
    if (static_cast<uint64_t>(out.TellP()) >= kPackageLimit)
      Throw("the package passes 2 GiB: " + advice);
    out.Close();
    if (out.Fail()) Throw("cannot write " + temp);
    summed = out.Summed(tail);
  }
  uint32_t start = static_cast<uint32_t>(image.size());
  for (int v = 1; v <= volumes_; ++v) {
    ReadStoredSizes(files_, v, temp, start,
                    static_cast<uint32_t>(sizes[static_cast<size_t>(v - 1)]));
    start += static_cast<uint32_t>(sizes[static_cast<size_t>(v - 1)]);
  }
  const std::string final = Image();
  if (final.size() != image.size()) Throw("internal error: the image changed its size");
  WriteAt(temp, 0, final);
  WriteWholeFileChecksum(temp, final, checkSumOffset, summed ? &tail : nullptr);
  const std::string finished = SignedPackage(temp);
  std::error_code ec;
  fs::rename(finished, o_.output, ec);
  if (ec) Throw("cannot rename " + finished + " to " + o_.output + ": " + ec.message());
  MakeExecutable(o_.output);
  Say(o_.output + ": " + std::to_string(fs::file_size(o_.output, ec)) + " bytes, " +
      std::to_string(volumes_) + " embedded volume(s), " + std::to_string(files_.size()) +
      " file(s)");
}

void Builder::WriteVolumeFiles() {
  std::vector<std::pair<std::string, std::string>> renames;  // temp -> final
  for (int v = 1; v <= volumes_; ++v) {
    int disc = 0;
    for (const PackFile& f : files_)
      if (Holds(f, v)) disc = f.disc;
    const std::string dir = VolumeDirectory(disc);
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string final = (fs::path(dir) / PackageLayout::VolumeFileName(v)).string();
    const std::string temp = TempName(final);
    cleanup_.files.push_back(temp);
    ShowWriting(v);
    BankWriter bank;
    AddVolumeFiles(bank, files_, v);
    if (!bank.WriteFile(temp.c_str())) Throw("cannot write " + final + ": " + bank.Error());
    ReadStoredSizes(files_, v, temp, 0, 0);
    renames.emplace_back(temp, final);
  }
  const std::string temp = TempName(o_.output);
  cleanup_.files.push_back(temp);
  WriteNew(temp, Image());
  renames.emplace_back(SignedPackage(temp), o_.output);
  for (const auto& r : renames) {
    std::error_code ec;
    fs::rename(r.first, r.second, ec);
    if (ec) Throw("cannot rename " + r.first + " to " + r.second + ": " + ec.message());
  }
  MakeExecutable(o_.output);
  // The check file that tells the installer which disc is in the drive.
  for (const DiscOption& d : o_.discs) {
    std::string check = d.checkFile;
    std::replace(check.begin(), check.end(), '\\', '/');
    const fs::path path = fs::path(d.directory) / check;
    std::error_code ec;
    if (fs::exists(path, ec)) continue;
    fs::create_directories(path.parent_path(), ec);
    WriteNew(path.string(), std::string());
  }
  for (size_t d = 0; d < std::max<size_t>(o_.discs.size(), 1); ++d) {
    std::string list;
    for (int v = 1; v <= volumes_; ++v)
      for (const PackFile& f : files_)
        if (Holds(f, v)) {
          if (f.disc == static_cast<int>(d)) list += " " + PackageLayout::VolumeFileName(v);
          break;
        }
    Say((o_.discs.empty() ? std::string("volume files") : "disc \"" + o_.discs[d].label + "\"") +
        " in " + VolumeDirectory(static_cast<int>(d)) + ":" + (list.empty() ? " none" : list));
  }
  Say(o_.output + ": " + std::to_string(volumes_) + " volume file(s), " +
      std::to_string(files_.size()) + " file(s)");
}

void Builder::Run() {
  if (!o_.discs.empty()) {
    for (const DiscOption& d : o_.discs) {
      std::string check = d.checkFile;
      if (check.empty() || !IsSafeBankPath(check.c_str()))
        Throw("the check file of disc \"" + d.label +
              "\" must be a path relative to the disc's root");
    }
    const fs::path first = fs::absolute(o_.discs[0].directory).lexically_normal();
    const fs::path relative =
        fs::absolute(o_.output).parent_path().lexically_normal().lexically_relative(first);
    if (relative.empty() || *relative.begin() == "..")
      Throw("with --disc, the package (-o) must lie in the first disc's directory " +
            o_.discs[0].directory);
  }
  std::error_code ec;
  if (!fs::is_regular_file(o_.stub, ec)) Throw("the stub " + o_.stub + " does not exist");
  // A package written into the payload would be packed into the next one.
  const fs::path payload = fs::weakly_canonical(fs::absolute(o_.payload), ec);
  const fs::path target = fs::weakly_canonical(fs::absolute(o_.output), ec).parent_path();
  const fs::path inside = target.lexically_relative(payload);
  if (!inside.empty() && *inside.begin() != "..")
    Throw("the package must not be written into the payload directory " + o_.payload);
  // The gzip copies and the placed uninstallers go into a directory beside
  // the package (same file system; removed at the end).
  fs::path outDir = fs::path(o_.output).parent_path();
  if (outDir.empty()) outDir = ".";
  if (!fs::is_directory(outDir, ec)) Throw("the directory of " + o_.output + " does not exist");
  cleanup_.directory = TempName((outDir / ".setup-pack").string());
  if (!fs::create_directory(cleanup_.directory, ec)) Throw("cannot create " + cleanup_.directory);
  CollectPayload();
  PlaceUninstallers(cleanup_.directory);
  if (!o_.volumeFiles) {
    // Refused before anything is read when the files kept as they are
    // already pass the limit.
    uint64_t stored = 0;
    for (const PackFile& f : files_)
      if (f.packing == Packing::Stored) stored += f.size;
    if (stored >= kPackageLimit)
      Throw("the payload holds " + std::to_string(stored) +
            " bytes stored as they are: a package file of 2 GiB or more cannot describe its "
            "volumes; use --volumes files (with --volume-size) to write setup01.bin, "
            "setup02.bin, ... beside it");
  }
  if (volumeSize_ > kMaxVolumeSize)
    Throw("--volume-size " + std::to_string(volumeSize_) +
          " passes 4 GiB - 1, the most a volume can hold");
  CheckInputs();
  if (!o_.discs.empty()) {
    AssignDiscs(script_, o_.discs, files_, o_.quiet);
  }
  PackInThreads(cleanup_.directory);
  volumes_ =
      AssignVolumes(files_, volumeSize_, std::max<int>(1, static_cast<int>(o_.discs.size())));
  PrepareResources();
  if (o_.volumeFiles)
    WriteVolumeFiles();
  else
    WriteEmbedded();
}

}  // namespace

int PrintCrcList(const std::string& dir) {
  try {
    std::string list;
    for (const auto& file : ListTree(dir, "payload"))
      list += CrcList::FormatLine(PackageLayout::StripGzExtension(file.first), TreeFileCrc(file));
    std::fwrite(list.data(), 1, list.size(), stdout);
  } catch (const BuildError& e) {
    Complain(e.message);
    return 1;
  }
  return 0;
}

int Build(const BuildOptions& options) {
  try {
    Builder builder(options);
    builder.Run();
  } catch (const BuildError& e) {
    Complain(e.message);
    return 1;
  } catch (const std::exception& e) {
    Complain(e.what());
    return 1;
  }
  return 0;
}

}  // namespace SetupPack
