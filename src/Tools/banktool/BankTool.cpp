/*
 * Implements the banktool commands on top of the bank library. List opens a bank, prints its
 * entries in data order and then its properties. Extract writes every entry below a directory.
 * Create walks a directory tree, sorts the files and hands them to a BankWriter. Opening always
 * goes through OpenBank, which turns executables away and folds the library's last diagnostic into
 * a one-line complaint. A file stored over several volumes is rebuilt by finding each of its
 * pieces as a stored entry in the volume files beside the bank, then reading their byte ranges as
 * one chained stream.
 */
#include "Tools/banktool/BankTool.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Os/FileOps.h"
#include "Package/PackageLayout.h"
#include "Package/SpannedFile.h"
#include "QStream/BankWriter.h"
#include "QStream/GzStream.h"
#include "QStream/QBank.h"
#include "QStream/QFileStream.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"

namespace BankTool {

namespace {

#ifdef _WIN32
// The native separator, used only for paths written to disk; bank names may contain either
// separator and are converted in Below.
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Copy buffer of 64 KiB; in ExtractEntry a read that returns fewer bytes than this ends the copy.
constexpr int32_t kCopyChunk = 1 << 16;
// Deeper directories are not entered (a link loop would never end).
constexpr int kMaxDepth = 64;

using WindowsPath::IsSeparator;

// A bank name as a path below directory on this system.
std::string Below(const std::string& directory, const std::string& name) {
  // A separator is added only between a non-empty directory and the name; each separator in name
  // becomes the native one, so on Linux Below("out", "data\\a.txt") gives "out/data/a.txt".
  std::string path = directory;
  if (!path.empty() && !IsSeparator(path.back())) path.push_back(kSeparator);
  for (char c : name) path.push_back(IsSeparator(c) ? kSeparator : c);
  return path;
}

// Creates every directory on the way to and including path; existing ones
// are fine.
void MakePath(const std::string& path) {
  // Checks the prefix before each separator and finally the whole path, so "a/b/c" makes "a",
  // "a/b" and "a/b/c". Starting at 1 keeps a leading separator from producing an empty prefix.
  // Failures of MakeDirectory are not reported here: Extract checks DirectoryExists afterwards.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) continue;
    const std::string prefix = path.substr(0, i);
    if (!FileOps::DirectoryExists(prefix)) FileOps::MakeDirectory(prefix);
  }
}

// The absolute path with "." and ".." worked out and one separator kind, for
// telling whether two paths name the same place.
std::string Canonical(const std::string& path) {
  // Relative paths are first joined to the current directory, so "bank.dat" and "x/../bank.dat"
  // come out the same.
  std::string full =
      WindowsPath::IsRooted(path) ? path : FileOps::CurrentDirectory() + kSeparator + path;
  std::vector<std::string> parts;
  std::string part;
  std::string root;
  size_t i = 0;
  // A drive prefix such as "C:" is kept apart as the root, so ".." can never remove it.
  if (full.size() >= 2 && full[1] == ':') {
    root = full.substr(0, 2);
    i = 2;
  }
  // Runs one step past the end so the last part is flushed. ".." drops the previous part (nothing
  // at the top), while "." and empty parts from doubled separators are skipped; "/a/./b/../c"
  // becomes "/a/c".
  for (; i <= full.size(); ++i) {
    if (i < full.size() && !IsSeparator(full[i])) {
      part.push_back(full[i]);
      continue;
    }
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  }
  std::string out = root;
  for (const std::string& p : parts) out += "/" + p;
#ifdef _WIN32
  out = LowerAscii(out);
#endif
  return out;
}

// An unknown packing is written into the caller's scratch buffer, so the result lives only as long
// as scratch; "unknown:0x" plus eight digits fits in the 32 bytes that List passes.
const char* PackingName(uint32_t packing, char* scratch, size_t size) {
  switch (packing) {
    case BankPacking::kStored:
      return "stored";
    case BankPacking::kLzss:
      return "lzss";
    case BankPacking::kEnciphered:
      return "enciphered";
    case BankPacking::kSpanned:
      return "span";
    default:
      std::snprintf(scratch, size, "unknown:0x%08x", packing);
      return scratch;
  }
}

// Opens the bank and reads its header; false after telling why.
// A package is an executable whose banks are resources and volumes inside
// it: read as one bank it gives rows of garbage.
bool IsExecutable(const std::string& path) {
  // Only the first two bytes are compared with "MZ". A file that cannot be opened or holds fewer
  // than two bytes counts as not executable, and OpenBank then reports the read failure.
  char magic[2] = {0, 0};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const bool read = std::fread(magic, 1, 2, file) == 2;
  std::fclose(file);
  return read && magic[0] == 'M' && magic[1] == 'Z';
}

bool OpenBank(QFBank& bank, const std::string& path, Diagnostics& diag) {
  if (IsExecutable(path)) {
    Complain(path +
             " is an executable, not a bank; to look into a package, run setup-pack inspect " +
             path);
    return false;
  }
  // The library's reason is appended in parentheses only when it left one.
  if (!bank.Open(path.c_str()) || !bank.LoadHeader()) {
    const std::string reason = diag.Take();
    Complain(path + ": cannot read the bank" + (reason.empty() ? "" : " (" + reason + ")"));
    return false;
  }
  diag.Take();
  return true;
}

// The entries in the order of their data.
std::vector<BankEntry> EntriesInOrder(QFBank& bank) {
  // Ties on offset are ordered by name, so the listing does not depend on the order in which the
  // bank hands out its entries.
  std::vector<BankEntry> entries;
  entries.reserve(static_cast<size_t>(bank.EntryCount()));
  bank.ForEachEntry([&](const BankEntry& entry) { entries.push_back(entry); });
  std::sort(entries.begin(), entries.end(), [](const BankEntry& a, const BankEntry& b) {
    if (a.offset != b.offset) return a.offset < b.offset;
    return a.name.Str() < b.name.Str();
  });
  return entries;
}

// Data cut short is only reported: List and Extract still do their work, and only the exit status
// becomes 1.
bool TellIfShort(const QFBank& bank, const std::string& path) {
  if (!bank.IsDataShort()) return false;
  Complain(path + ": the bank's data is cut short");
  return true;
}

// The pieces of a file stored over several volumes, found in the volume
// files beside the bank at bankPath; false after telling why.
bool PieceRanges(QFBank& bank, const BankEntry& entry, const std::string& bankPath,
                 SpannedFile::Layout& layout, std::vector<StoredRange>& ranges) {
  const std::string name = entry.name.Str();
  std::string problem;
  if (!SpannedFile::ReadList(bank, entry, layout, problem)) {
    Complain("entry '" + name + "': " + problem);
    return false;
  }
  // Volumes are looked for in the bank's own directory, meaning the text up to and including its
  // last slash or backslash; a bare file name means the current directory.
  const size_t cut = bankPath.find_last_of("/\\");
  const std::string dir = cut == std::string::npos ? std::string() : bankPath.substr(0, cut + 1);
  for (size_t k = 0; k < layout.pieces.size(); ++k) {
    const std::string volume = dir + PackageLayout::VolumeFileName(layout.pieces[k].volume);
    const std::string piece = SpannedFile::PieceName(name, k + 1);
    QFBank holder;
    const BankEntry found = holder.Open(volume.c_str()) && holder.LoadHeader()
                                ? holder.FindEntry(piece.c_str())
                                : BankEntry();
    // Piece k+1 must be a stored entry whose size equals the size in the piece list, in a volume
    // whose data is not cut short; any mismatch stops the file.
    if (found.Empty() || found.packing != BankPacking::kStored ||
        found.storedSize != layout.pieces[k].size || holder.IsDataShort()) {
      Complain("entry '" + name + "': piece " + std::to_string(k + 1) + " is not in " + volume);
      return false;
    }
    ranges.push_back({volume, found.offset, found.storedSize});
  }
  return true;
}

// Writes one entry; false after telling why. A piece of a file stored over
// several volumes is written with the file's piece list, as part of it.
bool ExtractEntry(QFBank& bank, const BankEntry& entry, const std::string& bankPath,
                  const std::string& directory, bool gunzip, Diagnostics& diag) {
  const std::string name = entry.name.Str();
  // Pieces are written as part of their spanned file, so here they count as done rather than
  // failed.
  if (SpannedFile::IsPieceName(name)) return true;
  if (!IsSafeBankPath(name.c_str())) {
    Complain("refusing entry '" + name + "': it would be written outside " + directory);
    return false;
  }
  // With gunzip, "maps\\a.dat.gz" is written as "maps\\a.dat"; the three bytes of ".gz" are cut.
  const bool unpack = gunzip && PackageLayout::HasGzExtension(name);
  const std::string outName = unpack ? name.substr(0, name.size() - 3) : name;

  std::unique_ptr<QIStream> in;
  // The byte count the copy must reach. For a spanned file it is the total from the piece list,
  // not the entry's own size.
  uint64_t expected = entry.Size();
  if (entry.packing == BankPacking::kSpanned) {
    SpannedFile::Layout layout;
    std::vector<StoredRange> ranges;
    if (!PieceRanges(bank, entry, bankPath, layout, ranges)) return false;
    in = std::make_unique<RangeChainStream>(std::move(ranges));
    expected = layout.total;
  } else {
    // Handed to in at once, so the stream is owned even when Open fails.
    auto* entryStream = new QIFStreamB();
    in.reset(entryStream);
    if (!entryStream->Open(bank, name.c_str())) {
      const std::string reason = diag.Take();
      Complain("cannot read entry '" + name + "'" + (reason.empty() ? "" : " (" + reason + ")"));
      return false;
    }
  }
  QIGzStream* gz = nullptr;
  if (unpack) {
    // The gzip stream takes ownership of the stream before it; gz is kept as a raw pointer so
    // IsDamaged can be asked after the copy.
    gz = new QIGzStream(std::move(in));
    in.reset(gz);
  }

  const std::string path = Below(directory, outName);
  const size_t cut = path.find_last_of(kSeparator);
  // Subdirectories are made only when the file's parent lies deeper than directory, which Extract
  // has already made.
  if (cut != std::string::npos && cut > directory.size()) MakePath(path.substr(0, cut));
  QOFStream out(path.c_str());
  if (out.Fail()) {
    Complain("cannot create " + path);
    return false;
  }
  std::vector<char> chunk(kCopyChunk);
  uint64_t total = 0;
  for (;;) {
    const int32_t got = in->Read(chunk.data(), kCopyChunk);
    if (got > 0) {
      out.Write(chunk.data(), got);
      total += static_cast<uint64_t>(got);
    }
    // A zero or failed read writes nothing and ends the loop, just as a short read does.
    if (got < kCopyChunk) break;
  }
  out.Close();
  bool ok = true;
  if (out.Fail()) {
    Complain("cannot write " + path);
    ok = false;
  }
  // Unpacked output has no known length to compare with, so only gzip damage is checked; otherwise
  // the bytes copied must equal expected, which catches truncated data.
  if (gz && gz->IsDamaged()) {
    Complain("entry '" + name + "' holds damaged gzip data");
    ok = false;
  } else if (!gz && total != expected) {
    Complain("entry '" + name + "' is cut short (" + std::to_string(total) + " of " +
             std::to_string(expected) + " bytes)");
    ok = false;
  }
  diag.Take();
  return ok;
}

struct FoundFile {
  // The name the file gets in the bank, relative to the collected root.
  std::string name;  // with backslashes
  std::string path;
};

// Depth-first, in the order the listing gives. skip is the canonical path of the bank being
// written, and each file's path is canonicalized to compare with it. One unlistable directory or
// nesting past kMaxDepth aborts the whole collection.
bool Collect(const std::string& directory, const std::string& relative, int depth,
             const std::string& skip, std::vector<FoundFile>& files) {
  std::vector<FileOps::DirEntry> list;
  if (!FileOps::ListDirectory(directory, list)) {
    Complain("cannot list " + directory);
    return false;
  }
  for (const FileOps::DirEntry& item : list) {
    const std::string path = directory + kSeparator + item.name;
    const std::string name = relative.empty() ? item.name : relative + "\\" + item.name;
    if (item.isDirectory) {
      if (depth >= kMaxDepth) {
        Complain("directories nested too deep at " + path);
        return false;
      }
      if (!Collect(path, name, depth + 1, skip, files)) return false;
    } else if (Canonical(path) != skip) {
      files.push_back({name, path});
    }
  }
  return true;
}

}  // namespace

void Complain(const std::string& message) {
  std::fprintf(stderr, "banktool: %s\n", message.c_str());
}

int List(const std::string& path) {
  Diagnostics diag;
  QFBank bank;
  if (!OpenBank(bank, path, diag)) return 1;
  char scratch[32];
  for (const BankEntry& entry : EntriesInOrder(bank)) {
    // A file over several volumes shows its whole size, from its piece list.
    SpannedFile::Layout layout;
    std::string problem;
    const uint64_t size = entry.packing == BankPacking::kSpanned &&
                                  SpannedFile::ReadList(bank, entry, layout, problem)
                              ? layout.total
                              : entry.Size();
    std::printf("%s\t%s\t%llu\t%u\t%u\n", entry.name.Text(),
                PackingName(entry.packing, scratch, sizeof scratch),
                static_cast<unsigned long long>(size), entry.storedSize, entry.offset);
  }
  // The stored prefix is printed without its last character.
  if (!bank.Prefix().Empty()) {
    std::string prefix = bank.Prefix().Str();
    prefix.pop_back();
    std::printf("property\tprefix\t%s\n", prefix.c_str());
  }
  for (const BankProperty& property : bank.Properties())
    std::printf("property\t%s\t%s\n", property.name.Text(), property.value.Text());
  // Standard output is flushed before the possible complaint on standard error, so the listing
  // comes first when both streams share a terminal.
  std::fflush(stdout);
  return TellIfShort(bank, path) ? 1 : 0;
}

int Extract(const std::string& path, const std::string& directory, bool gunzip) {
  Diagnostics diag;
  QFBank bank;
  if (!OpenBank(bank, path, diag)) return 1;
  MakePath(directory);
  if (!FileOps::DirectoryExists(directory)) {
    Complain("cannot create " + directory);
    return 1;
  }
  bool ok = !TellIfShort(bank, path);
  // Every entry is tried even after a failure; any failure, or data cut short, makes the status 1.
  for (const BankEntry& entry : EntriesInOrder(bank))
    if (!ExtractEntry(bank, entry, path, directory, gunzip, diag)) ok = false;
  return ok ? 0 : 1;
}

int Create(const std::string& path, const std::string& directory, bool lzss,
           const std::string& prefix) {
  Diagnostics diag;
  if (!FileOps::DirectoryExists(directory)) {
    Complain(directory + " is not a directory");
    return 1;
  }
  std::vector<FoundFile> files;
  // The bank may be written inside the directory: never take it in.
  if (!Collect(directory, std::string(), 0, Canonical(path), files)) return 1;
  // Names compare by lowered ASCII, and exact bytes break ties, so "A.txt" and "a.txt" are both
  // kept in a fixed order.
  std::sort(files.begin(), files.end(), [](const FoundFile& a, const FoundFile& b) {
    const std::string la = LowerAscii(a.name), lb = LowerAscii(b.name);
    return la != lb ? la < lb : a.name < b.name;
  });
  BankWriter writer;
  if (!prefix.empty()) writer.SetPrefix(prefix.c_str());
  const auto packing = lzss ? BankWriter::Packing::Lzss : BankWriter::Packing::Stored;
  for (const FoundFile& file : files) {
    // The first file the writer refuses ends Create before anything is written.
    if (!writer.AddFile(file.name.c_str(), file.path.c_str(), packing)) {
      Complain(writer.Error());
      return 1;
    }
  }
  if (!writer.WriteFile(path.c_str())) {
    Complain(writer.Error());
    return 1;
  }
  return 0;
}

}  // namespace BankTool
