// One file copied: a single read-write-CRC pass serves loose and packed
// files alike; what differs is only where the bytes come from.
#include "Setup/CopyEngine.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Os/OsFile.h"
#include "Package/Crc32.h"
#include "Package/PackedFiles.h"
#include "Package/SpannedFile.h"
#include "QStream/GzStream.h"
#include "QStream/QStream.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace {

// Where one pass reads its bytes from.
class ChunkSource {
 public:
  virtual ~ChunkSource() = default;
  // Bytes read into dst; 0 at the end, negative on a read error.
  virtual int Read(void* dst, size_t n) = 0;
  // True when the bytes delivered are not the whole, sound file.
  virtual bool Damaged() const = 0;
};

// A loose file through zlib's gzip reader, which passes non-gzip files through.
class LooseSource : public ChunkSource {
 public:
  explicit LooseSource(const std::string& path) {
    // Through a descriptor the file layer opened: a name in any language.
    const int fd = FileOps::OpenForReading(path);
    if (fd >= 0) file_ = gzdopen(fd, "rb");
    if (fd >= 0 && !file_) FileOps::CloseDescriptor(fd);
  }
  ~LooseSource() override {
    if (file_) gzclose(file_);
  }
  bool IsOpen() const { return file_ != nullptr; }
  int Read(void* dst, size_t n) override {
    const int got = gzread(file_, dst, static_cast<unsigned>(n));
    if (got < 0) damaged_ = true;  // reported, not taken for the end of the data
    return got;
  }
  // zlib ends a member cut off before its trailer like a whole one and
  // only tells through its error state.
  bool Damaged() const override {
    int error = Z_OK;
    gzerror(file_, &error);
    return damaged_ || (error != Z_OK && error != Z_STREAM_END);
  }

 private:
  gzFile file_ = nullptr;
  bool damaged_ = false;
};

// A packed file's stored bytes as the copy reads them: in order, from the
// first byte to the last, in blocks of this stream's own (any other position
// reads as the end). Every file's block has the same size, however small
// the file: the worker's spare keeps that one block from file to file.
// Blocks of each file's own size, given back and taken in every size, broke
// the heap into pieces it could not use again (under Wine a package of
// 5,000 small gzip files grew the installer by 22 MiB).
class InOrderStoredStream : public QIStream {
 public:
  static constexpr uint32_t kBlockSize = 1u << 18;

  explicit InOrderStoredStream(uint32_t totalSize) : totalSize_(totalSize) {}

  void FetchWindow(StreamWindow& result, RefPtr<QIStreamBuffer>& current, uint32_t pos) override {
    if (pos != nextPos_) {
      result = StreamWindow(RefPtr<QIStreamBuffer>(), pos, 0);
      return;
    }
    RefPtr<QIStreamBuffer> block = ReuseOrNewBlock(current, kBlockSize);
    if (!block) return Failed(result, pos, LSUnknownError);
    LSError why = LSNoError;
    const int32_t got = ReadBlock(block->data, pos, kBlockSize, why);
    if (got <= 0) {
      if (why != LSNoError) return Failed(result, pos, why);
      result = StreamWindow(std::move(block), pos, 0);
      return;
    }
    nextPos_ = pos + static_cast<uint32_t>(got);
    result = StreamWindow(std::move(block), pos, static_cast<uint32_t>(got));
  }
  uint32_t GetTotalSize() override { return totalSize_; }

 protected:
  // Up to n bytes from pos on; 0 at the end, or with why set on a failure.
  virtual int32_t ReadBlock(char* dst, uint32_t pos, uint32_t n, LSError& why) = 0;

 private:
  void Failed(StreamWindow& result, uint32_t pos, LSError why) {
    fail = true;
    error = why;
    result = StreamWindow(RefPtr<QIStreamBuffer>(), pos, 0);
  }

  const uint32_t totalSize_;
  uint32_t nextPos_ = 0;
};

// Read through streams that the other worker's files share: the package's
// bank, its buffers and its banked names are not made for two threads. Each
// read is made under the package lock; unpacking and writing happen outside.
class SharedStoredStream : public InOrderStoredStream {
 public:
  // Made while the caller holds lock.
  SharedStoredStream(std::unique_ptr<QIStream> stored, SyncMutex& lock)
      : InOrderStoredStream(stored->GetTotalSize()), stored_(std::move(stored)), lock_(lock) {}
  ~SharedStoredStream() override {
    std::lock_guard<SyncMutex> guard(lock_);
    stored_.reset();
  }
  SharedStoredStream(const SharedStoredStream&) = delete;
  SharedStoredStream& operator=(const SharedStoredStream&) = delete;

 protected:
  int32_t ReadBlock(char* dst, uint32_t, uint32_t n, LSError& why) override {
    std::lock_guard<SyncMutex> guard(lock_);
    const int32_t got = stored_->Read(dst, static_cast<int32_t>(n));
    if (got <= 0 && stored_->Fail()) why = stored_->GetError();
    return got;
  }

 private:
  std::unique_ptr<QIStream> stored_;
  SyncMutex& lock_;
};

// The package file as this worker reads it: a handle of the worker's own,
// kept from file to file and closed when the worker ends.
class WorkerPackageHandle {
 public:
  ~WorkerPackageHandle() { Close(); }
  FileHandle For(const std::string& path) {
    if (path != path_ || !OsFile::IsOpen(handle_)) {
      Close();
      handle_ = OsFile::OpenForRead(path.c_str());
      path_ = path;
    }
    return handle_;
  }

 private:
  void Close() {
    if (OsFile::IsOpen(handle_)) OsFile::Close(handle_);
    handle_ = kInvalidFileHandle;
  }
  std::string path_;
  FileHandle handle_ = kInvalidFileHandle;
};

}  // namespace

struct CopyEngine::WorkerScope::Kept {
  WorkerPackageHandle package;
};

namespace {

// The scope of the thread that copies now. Trivially destroyed, as every
// thread-local must be here: in the MinGW build a thread-local object's
// destructor runs after the thread library has freed its storage.
thread_local CopyEngine::WorkerScope::Kept* tWorkerKept = nullptr;

// The worker's own handle of the package; without a worker scope, own,
// for this file alone.
WorkerPackageHandle& PackageHandle(WorkerPackageHandle& own) {
  return tWorkerKept ? tWorkerKept->package : own;
}

// One stored range of the worker's open package, read in order. The
// package's bytes cannot end early: a short read is a damaged file.
class OpenFileRange {
 public:
  OpenFileRange(FileHandle file, uint32_t offset, uint32_t size)
      : file_(file), offset_(offset), size_(size) {}
  uint32_t Size() const { return size_; }
  // Up to n bytes into dst; 0 at the end, -1 when the file ends early.
  int64_t ReadOn(char* dst, uint32_t n) {
    if (pos_ >= size_) return 0;
    const uint32_t want = std::min(n, size_ - pos_);
    if (OsFile::ReadAt(file_, offset_ + pos_, dst, want) != want) return -1;
    pos_ += want;
    return want;
  }

 private:
  const FileHandle file_;
  const uint32_t offset_;
  const uint32_t size_;
  uint32_t pos_ = 0;
};

// A stored file's bytes read straight from their place in the package: no
// lock, no shared page buffer, one read per block (through the package's
// streams a small file takes several page reads, some of them twice, each
// under the lock the other worker waits on).
class StoredRangeStream : public InOrderStoredStream {
 public:
  explicit StoredRangeStream(OpenFileRange range)
      : InOrderStoredStream(range.Size()), range_(range) {}

 protected:
  // In order only (see InOrderStoredStream): pos is where range_ stands.
  int32_t ReadBlock(char* dst, uint32_t, uint32_t n, LSError& why) override {
    const int64_t got = range_.ReadOn(dst, n);
    if (got < 0) why = LSDiskError;
    return got < 0 ? 0 : static_cast<int32_t>(got);
  }

 private:
  OpenFileRange range_;
};

// A stored (not gzip) packed file read from its place straight into the
// chunk: every byte of a large file is copied once fewer than through a
// stream's blocks. One range of the worker's open package, or the pieces of
// a file spread over several volumes.
class StoredSource : public ChunkSource {
 public:
  explicit StoredSource(OpenFileRange range) : range_(range) {}
  explicit StoredSource(std::unique_ptr<RangeChainStream> pieces) : chain_(std::move(pieces)) {}
  int Read(void* dst, size_t n) override {
    const uint32_t want = static_cast<uint32_t>(std::min<size_t>(n, 1u << 30));
    char* to = static_cast<char*>(dst);
    const int64_t got = chain_ ? chain_->ReadOn(to, want) : range_->ReadOn(to, want);
    if (got < 0) damaged_ = true;
    return got < 0 ? 0 : static_cast<int>(got);
  }
  bool Damaged() const override { return damaged_; }

 private:
  std::optional<OpenFileRange> range_;
  std::unique_ptr<RangeChainStream> chain_;
  bool damaged_ = false;
};

// A packed file's stream, unpacked through the gzip stream when its name
// ends in ".gz". With a CRC of the package's own for the file, the gzip
// member's CRC would check the same bytes a second time: it is skipped.
class PackedSource : public ChunkSource {
 public:
  PackedSource(std::unique_ptr<QIStream> stored, bool gzip, bool checkedByCaller)
      : stream_(std::move(stored)) {
    if (gzip) {
      auto unpacked = std::make_unique<QIGzStream>(std::move(stream_));
      if (checkedByCaller) unpacked->SkipMemberCrc();
      gz_ = unpacked.get();
      stream_ = std::move(unpacked);
    }
  }
  int Read(void* dst, size_t n) override {
    const int32_t got = stream_->Read(dst, static_cast<int32_t>(n));
    return got < 1 ? 0 : got;
  }
  // A damaged gzip member or a bank entry that could not be read must not
  // leave a truncated file behind a successful installation.
  bool Damaged() const override {
    return gz_ ? gz_->IsDamaged() : (stream_->Fail() && stream_->GetError() != LSNoError);
  }

 private:
  std::unique_ptr<QIStream> stream_;
  QIGzStream* gz_ = nullptr;
};

struct PassResult {
  int64_t bytes = 0;
  Crc32 crc;
  bool stopped = false;
  bool damaged = false;
  bool writeFailed = false;
};

// Reads the source to its end in chunks, writing each chunk, feeding the CRC
// and the progress, and stopping after the chunk in which a stop was asked.
// Leaves out open: a whole, checked file is closed under its final name.
PassResult CopyPass(ChunkSource& source, FileOps::WrittenFile& out, ICopyReport& report) {
  PassResult pass;
  // A worker's spare blocks keep the chunk from file to file (see kBlockSize).
  const RefPtr<QIStreamBuffer> chunk = QIStreamBuffer::ToFill(CopyEngine::kChunkSize);
  if (!chunk) {
    pass.writeFailed = true;  // no memory to copy through
    return pass;
  }
  for (;;) {
    const int n = source.Read(chunk->data, chunk->size);
    if (n <= 0) break;
    pass.crc.Update(chunk->data, static_cast<size_t>(n));
    pass.bytes += n;
    if (!out.Write(chunk->data, static_cast<size_t>(n))) {
      pass.writeFailed = true;
      break;
    }
    if (report.Advance(n)) {
      pass.stopped = true;
      break;
    }
  }
  pass.damaged = source.Damaged();
  return pass;
}

const std::string& Target(const CopyJob& job) {
  return job.writeTo.empty() ? job.destination : job.writeTo;
}

// The first link on the way from job.checkedFrom down to path, path
// itself included; empty when there is none.
std::string LinkOnTheWay(const CopyJob& job, const std::string& path) {
  for (size_t at = job.checkedFrom.size() + 1; !job.checkedFrom.empty() && at < path.size(); ++at)
    if (WindowsPath::IsSeparator(path[at]) && FileOps::IsLink(path.substr(0, at)))
      return path.substr(0, at);
  return FileOps::IsLink(path) ? path : std::string();
}

// A failure at a link is told as such: the copy neither writes through a
// link nor replaces one.
void FailAt(const std::string& path, const CopyJob& job, ICopyReport& report) {
  const std::string link =
      job.messages.linkRefused.empty() ? std::string() : LinkOnTheWay(job, path);
  if (!link.empty())
    report.Fail(job.messages.linkRefused, link);
  else
    report.Fail(job.messages.createFile, job.destination);
}

// The file the bytes go to. A temporary name is created new: a file or link
// planted under it is never opened.
bool OpenTarget(const CopyJob& job, FileOps::WrittenFile& out, ICopyReport& report) {
  if (job.writeTo.empty() ? out.Create(job.destination)
                          : out.CreateNew(job.writeTo, job.checkedFrom))
    return true;
  FailAt(Target(job), job, report);
  return false;
}

// The whole, checked file is closed under its final name.
void Finish(const CopyJob& job, FileOps::WrittenFile& out, ICopyReport& report) {
  if (job.writeTo.empty()) {
    if (!out.Close()) report.Fail(job.messages.fileWrite, job.destination);
  } else if (!out.CloseAs(job.destination)) {
    FailAt(job.destination, job, report);
  }
}

void CopyLoose(const CopyJob& job, ICopyReport& report) {
  const CopyMessages& m = job.messages;
  // Kept open from attempt to attempt: the temporary name is created once.
  FileOps::WrittenFile out;
  for (int attempt = 1; attempt <= CopyEngine::kLooseAttempts; ++attempt) {
    LooseSource source(job.source);
    if (!source.IsOpen()) return report.Fail(m.fileRead, job.source);
    if (out.IsOpen()) {
      if (!out.Rewind()) return report.Fail(m.fileWrite, job.destination);
    } else {
      if (job.writeTo.empty() && FileOps::PathExists(job.destination) &&
          !FileOps::MakeWritable(job.destination))
        return FailAt(job.destination, job, report);
      if (!OpenTarget(job, out, report)) return;
    }
    const PassResult pass = CopyPass(source, out, report);
    if (pass.writeFailed) return report.Fail(m.fileWrite, job.destination);
    if (pass.damaged) return report.Fail(m.fileRead, job.source);
    if (pass.stopped) return;
    if (!job.crc || pass.crc.Value() == *job.crc) return Finish(job, out, report);
    // A mismatch may be a bad read of the medium: read the file again.
    report.Advance(-pass.bytes);
    if (report.StopRequested()) return;
  }
  report.Fail(m.fileCrc, job.destination);
}

void CopyPacked(const CopyJob& job, PackedFiles* packed, SyncMutex* packageLock,
                ICopyReport& report) {
  const CopyMessages& m = job.messages;
  const std::string name = UpperAscii(job.sourceName);
  WorkerPackageHandle ownPackage;  // outlives stored, which reads through it
  std::unique_ptr<QIStream> stored;
  std::unique_ptr<ChunkSource> direct;  // a stored file read straight into the chunk
  const bool gzip = HasGzExtension(name);
  {
    std::unique_lock<SyncMutex> guard;
    if (packageLock) guard = std::unique_lock<SyncMutex>(*packageLock);
    uint32_t offset = 0;
    uint32_t size = 0;
    FileHandle file = kInvalidFileHandle;
    std::vector<StoredRange> pieces;
    std::string problem;
    const PackedFiles::Spanned spanned =
        packed ? packed->FindPieces(job.volume, name, pieces, problem) : PackedFiles::Spanned::No;
    if (spanned == PackedFiles::Spanned::Broken) {
      GAppFrame()->ErrorF("%s", problem.c_str());
      return report.Fail(m.fileRead, job.source);
    }
    if (spanned == PackedFiles::Spanned::No && packed &&
        packed->FindStoredRange(job.volume, name, offset, size))
      file = PackageHandle(ownPackage).For(packed->VolumePath(job.volume));
    if (spanned == PackedFiles::Spanned::Yes) {
      // A file over several volumes reads them through handles of its own.
      auto chain = std::make_unique<RangeChainStream>(std::move(pieces));
      if (gzip)
        stored = std::move(chain);
      else
        direct = std::make_unique<StoredSource>(std::move(chain));
    } else if (OsFile::IsOpen(file)) {
      const OpenFileRange range(file, offset, size);
      if (gzip)
        stored = std::make_unique<StoredRangeStream>(range);
      else
        direct = std::make_unique<StoredSource>(range);
    } else {
      stored = packed ? packed->OpenPackedFile(job.volume, name) : nullptr;
      if (stored && packageLock)
        stored = std::make_unique<SharedStoredStream>(std::move(stored), *packageLock);
    }
  }
  if (!stored && !direct) return report.Fail(m.fileRead, job.source);
  FileOps::WrittenFile out;
  if (!OpenTarget(job, out, report)) return;
  if (!direct)
    direct = std::make_unique<PackedSource>(std::move(stored), gzip, job.crc.has_value());
  const PassResult pass = CopyPass(*direct, out, report);
  bool failed = true;
  if (pass.writeFailed)
    report.Fail(m.fileWrite, job.destination);
  else if (pass.damaged)
    report.Fail(m.fileRead, job.source);
  else
    failed = false;
  // A read or write failure is the cause to report, not the CRC it spoils.
  if (!failed && !pass.stopped && job.crc && pass.crc.Value() != *job.crc) {
    report.Advance(-pass.bytes);
    report.Fail(m.fileCrc, job.destination);
    failed = true;
  }
  if (!failed && !pass.stopped) Finish(job, out, report);
}

}  // namespace

CopyEngine::WorkerScope::WorkerScope() : kept_(new Kept), outer_(tWorkerKept) {
  tWorkerKept = kept_.get();
}

CopyEngine::WorkerScope::~WorkerScope() { tWorkerKept = outer_; }

void CopyEngine::Copy(const CopyJob& job, PackedFiles* packed, ICopyReport& report,
                      SyncMutex* packageLock) {
  if (job.volume.IsLoose())
    CopyLoose(job, report);
  else
    CopyPacked(job, packed, packageLock, report);
}
