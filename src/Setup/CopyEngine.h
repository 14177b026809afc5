#pragma once
// Copying one file of the queue, on a worker thread: loose files through
// zlib's gzip reader (which passes other files through), packed files from
// the package's volumes with ".gz" entries unpacked, the CRC check over the
// bytes written, and the progress counter. The engine touches no shared
// state but the package, under the lock it is given: it reports through
// ICopyReport, which holds the lock for it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Os/Sync.h"
#include "Package/PackageLayout.h"
#include "QStream/BlockSpare.h"

class PackedFiles;

// The texts a copy can fail with, localized on the user-interface thread
// (the string table is not shared with the worker); "%1" is the path.
struct CopyMessages {
  std::string fileRead, createFile, fileWrite, fileCrc, binFileNotFound;
  std::string linkRefused;  // a link found where the copy writes
};

// One file to copy, handed to the worker by value.
struct CopyJob {
  std::string source;       // full path of a loose file; shown for a packed one
  std::string destination;  // full destination path
  // Where the bytes are written; renamed to destination once the file is
  // whole and its CRC right. Empty: written to destination directly.
  std::string writeTo;
  // A folder above destination from which no level is followed if it is a
  // link (see FileOps::WrittenFile::CreateNew); empty: none.
  std::string checkedFrom;
  std::string sourceName;  // the name the package stores it under
  // What the copy page names: the loose file really read, or the package
  // file and the entry in it; empty: source.
  std::string shownSource;
  Volume volume;
  std::optional<uint32_t> crc;  // expected CRC-32 of the unpacked bytes; none: unchecked
  CopyMessages messages;
};

class ICopyReport {
 public:
  virtual ~ICopyReport() = default;
  // Adds n bytes to the progress (negative: a failed attempt taken back);
  // true when a stop was requested.
  virtual bool Advance(int64_t n) = 0;
  virtual bool StopRequested() = 0;
  // The copy failed: text with "%1" replaced by path.
  virtual void Fail(const std::string& text, const std::string& path) = 0;
};

class CopyEngine {
 public:
  static constexpr size_t kChunkSize = 0x40000;  // the stop request is seen after each chunk
  static constexpr int kLooseAttempts = 10;      // loose files re-read on a CRC mismatch

  // packed may be null for a loose file. packageLock, when given, guards
  // packed and every stream it opens: other threads read the package too.
  static void Copy(const CopyJob& job, PackedFiles* packed, ICopyReport& report,
                   SyncMutex* packageLock = nullptr);

  // What a copying thread keeps from file to file: its own handle of the
  // package and its spare blocks (the chunk buffer among them). Made on the
  // thread before its first file and destroyed there after its last, so that
  // nothing depends on how a thread's own variables are torn down as it
  // ends; a thread without one takes them for each file.
  class WorkerScope {
   public:
    WorkerScope();
    ~WorkerScope();
    WorkerScope(const WorkerScope&) = delete;
    WorkerScope& operator=(const WorkerScope&) = delete;

    struct Kept;

   private:
    BlockSpare::Keeper spare_;
    std::unique_ptr<Kept> kept_;
    Kept* outer_;  // a scope made earlier on this thread, in use again after
  };
};
