// Copying one file of the queue on a worker thread: loose files through
// zlib's gzip reader, packed files from data resources and banks, unpacking
// ".gz" entries, with the CRC check and the progress counter.
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "Platform/FileOps.h"
#include "QStream/GzStream.h"
#include "QStream/QStream.h"
#include "Setup/CopyCrc.h"
#include "Setup/SetupGlobals.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"

namespace {
constexpr size_t kChunkSize = 0x40000;  // 256 KiB
constexpr int kLooseAttempts = 10;

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAbsolute(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || (!path.empty() && IsSeparator(path[0]));
}

// The destination, opened unbuffered so that a failed write is seen at once.
FILE* CreateDestination(const std::string& path) {
  FILE* file = std::fopen(FileOps::NativePath(path).c_str(), "wb");
  if (file) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

bool HasGzExtension(const std::string& name) {
  const size_t slash = name.find_last_of("\\/");
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = last.rfind('.');
  return dot != std::string::npos && EqualsNoCase(last.substr(dot), ".gz");
}
}  // namespace

// What the worker copies, taken under the lock when it starts.
struct CSetupObject::CopyJob {
  std::string source;
  std::string destination;
  std::string sourceName;
  uint32_t crc = 0;
  bool hasCrc = false;
  int volume = -1;
  VolumeTable table;
  std::string packagePath;
  std::string volumeDirectory;
  JobMessages messages;
};

bool CSetupObject::CreatePath(const std::string& logName, const std::string& path,
                              bool dropFileName) {
  std::string full = path;
  if (!IsAbsolute(full)) full = SetWithTrailingSlash(services_.system->CurrentDirectory()) + full;
  if (dropFileName) {
    const size_t last = full.find_last_of("\\/");
    full = last == std::string::npos ? std::string() : full.substr(0, last);
  }
  // The first separator belongs to the root ("C:\", "/", "\\server").
  size_t first = full.find_first_of("\\/");
  if (first == std::string::npos) return true;
  if (first + 1 < full.size() && IsSeparator(full[first + 1])) ++first;
  std::vector<std::string> levels;
  for (size_t i = first + 1; i < full.size(); ++i)
    if (IsSeparator(full[i]) && !IsSeparator(full[i - 1])) levels.push_back(full.substr(0, i));
  if (first + 1 < full.size() && !IsSeparator(full.back())) levels.push_back(full);
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string& level = levels[i];
    if (!FileOps::DirectoryExists(level) && !FileOps::MakeDirectory(level)) {
      // A parent that is missing cannot be helped; other failures are passed over.
      const bool parentMissing = i > 0 && !FileOps::DirectoryExists(levels[i - 1]);
      if (parentMissing) return false;
    }
    AddLogEntry(logName, 'D', level);
  }
  return true;
}

std::string CSetupObject::WorkerMessage(const std::string& key, bool withPath) const {
  // An empty text would read as "no error" at the copy step: a table without
  // the key must not turn a failed copy into a success.
  const std::string text = LocalizedText(key);
  if (!text.empty()) return text;
  return withPath ? key + "\n%1" : key;
}

bool CSetupObject::StartCopy(const StringList& logNames, const std::string& destination,
                             const std::string& sourceName, uint32_t expectedCrc, bool hasCrc,
                             CSetupFileItem* item) {
  {
    std::lock_guard<std::mutex> lock(workerLock);
    if (workerBusy) return false;
  }
  // A finished worker's thread is released before the next one starts.
  if (workerThread.joinable()) workerThread.join();
  std::string source = currentCd ? cdRoot + currentCd->packageDir + sourceName : sourceDir + sourceName;
  const int8_t volume = item ? item->volume : -1;
  if (volume == -1 && !FileOps::PathExists(source)) {
    const std::string fallback = TempDirFor(appName) + "\\" + sourceName;
    if (!FileExists(fallback, true)) return false;
    source = fallback;
  }
  {
    std::lock_guard<std::mutex> lock(workerLock);
    currentDestinationName = destination;
    currentSourceName = source;
    jobHasCrc = hasCrc;
    jobCrc = expectedCrc;
    stopRequested = 0;
    workerBusy = 0;
    workerError.clear();
    jobVolume = volume;
    jobStoredSize = item ? item->storedSize : 0;
    jobSourceName = sourceName;
    jobMessages = {WorkerMessage("SETUP_STR_ERR_FILE_READ"), WorkerMessage("SETUP_STR_ERR_CREATE_FILE"),
                   WorkerMessage("SETUP_STR_ERR_FILE_WRITE"), WorkerMessage("SETUP_STR_ERR_FILE_CRC"),
                   WorkerMessage("SETUP_STR_BIN_FILE_NOT_FOUND", false)};
  }
  for (const auto& log : logNames) {
    if (!CreatePath(log, destination, true)) {
      std::string text = LocalizedText("SETUP_STR_UNABLE_CREATE_PATH");
      ReplaceAll(text, "%1", destination);
      ShowMessage(text, kMbIconHand);
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> lock(workerLock);
    workerBusy = 1;
  }
  try {
    workerThread = std::thread(&CSetupObject::CopyWorker, this);
  } catch (const std::system_error&) {
    ShowMessage("Cannot create Thread.", kMbIconHand);
    std::lock_guard<std::mutex> lock(workerLock);
    workerBusy = 0;
    return false;
  }
  for (const auto& log : logNames) AddLogEntry(log, 'F', destination);
  ++filesStarted;
  return true;
}

void CSetupObject::SetWorkerError(const std::string& text, const std::string& path) {
  std::string message = text;
  ReplaceAll(message, "%1", path);
  std::lock_guard<std::mutex> lock(workerLock);
  workerError = message;
}

bool CSetupObject::ReportProgress(int64_t n) {
  std::lock_guard<std::mutex> lock(workerLock);
  bytesDone += n;
  return stopRequested != 0;
}

void CSetupObject::CopyWorker() {
  CopyJob job;
  bool ready = true;
  {
    std::lock_guard<std::mutex> lock(workerLock);
    job.source = currentSourceName;
    job.destination = currentDestinationName;
    job.sourceName = jobSourceName;
    job.crc = jobCrc;
    job.hasCrc = jobHasCrc;
    job.volume = jobVolume;
    job.messages = jobMessages;
    if (!volumeTable.read) {
      // The first file: find the package's volumes once for the whole run.
      ReadVolumeTable(PackagePath());
      SelectVolume(volumeTable, job.volume);
      if (volumeTable.extents.empty() && AnyFileListVolume() && !LocateVolumeFiles()) {
        workerError = job.messages.binFileNotFound;
        ready = false;
      }
    }
    job.table = volumeTable;
    job.packagePath = packagePath_;
    job.volumeDirectory = volumeDir;
  }
  if (ready) {
    if (job.volume == -1) CopyLooseFile(job);
    else CopyPackedFile(job);
  }
  {
    std::lock_guard<std::mutex> lock(workerLock);
    workerBusy = 0;
  }
  workerIdle.notify_all();
  if (IWorkerListener* listener = workerListener.load()) listener->WorkerFinished();
}

void CSetupObject::CopyLooseFile(const CopyJob& job) {
  std::vector<unsigned char> buffer(kChunkSize);
  CrcTable table;
  for (int attempt = 1; attempt <= kLooseAttempts; ++attempt) {
    BuildCrcTable(table);
    uint32_t reg = 0xFFFFFFFFu;
    int64_t attemptTotal = 0;
    gzFile in = gzopen(FileOps::NativePath(job.source).c_str(), "rb");
    if (!in) return SetWorkerError(job.messages.fileRead, job.source);
    if (FileOps::PathExists(job.destination) && !FileOps::MakeWritable(job.destination)) {
      gzclose(in);
      return SetWorkerError(job.messages.createFile, job.destination);
    }
    FILE* out = CreateDestination(job.destination);
    if (!out) {
      gzclose(in);
      return SetWorkerError(job.messages.createFile, job.destination);
    }
    bool stopped = false, damaged = false, writeFailed = false;
    for (;;) {
      const int n = gzread(in, buffer.data(), static_cast<unsigned>(kChunkSize));
      if (n < 0) damaged = true;  // reported, not taken for the end of the data
      if (n <= 0) break;
      reg = UpdateCrc(table, reg, buffer.data(), static_cast<size_t>(n));
      attemptTotal += n;
      if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
        writeFailed = true;
        break;
      }
      if (ReportProgress(n)) {
        stopped = true;
        break;
      }
    }
    gzclose(in);
    if (std::fclose(out) != 0) writeFailed = true;
    if (writeFailed) return SetWorkerError(job.messages.fileWrite, job.destination);
    if (damaged) return SetWorkerError(job.messages.fileRead, job.source);
    if (stopped) return;
    if (!job.hasCrc || ~reg == job.crc) return;
    ReportProgress(-attemptTotal);
    {
      std::lock_guard<std::mutex> lock(workerLock);
      if (stopRequested) return;  // no further attempts once asked to stop
    }
  }
  SetWorkerError(job.messages.fileCrc, job.destination);
}

void CSetupObject::CopyPackedFile(const CopyJob& job) {
  std::string upper = job.sourceName;
  for (auto& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  std::unique_ptr<QIStream> stream =
      OpenSourceStream(job.volume, upper, job.table, job.packagePath, job.volumeDirectory);
  if (!stream) return SetWorkerError(job.messages.fileRead, job.source);
  FILE* out = CreateDestination(job.destination);
  if (!out) return SetWorkerError(job.messages.createFile, job.destination);
  QIGzStream* gz = nullptr;
  if (HasGzExtension(upper)) {
    auto unpacked = std::make_unique<QIGzStream>(std::move(stream));
    gz = unpacked.get();
    stream = std::move(unpacked);
  }
  std::vector<unsigned char> buffer(kChunkSize);
  CrcTable table;
  BuildCrcTable(table);
  uint32_t reg = 0xFFFFFFFFu;
  int64_t total = 0;
  bool writeFailed = false;
  for (;;) {
    const int32_t n = stream->Read(buffer.data(), static_cast<int32_t>(kChunkSize));
    if (n < 1) break;
    reg = UpdateCrc(table, reg, buffer.data(), static_cast<size_t>(n));
    total += n;
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
      writeFailed = true;
      break;
    }
    if (ReportProgress(n)) break;
  }
  if (std::fclose(out) != 0) writeFailed = true;
  // A damaged gzip member or a bank entry that could not be read must not
  // leave a truncated file behind a successful installation.
  const bool damaged = (gz && gz->IsDamaged()) || (!gz && stream->Fail() && stream->GetError() != LSNoError);
  stream.reset();
  if (writeFailed) SetWorkerError(job.messages.fileWrite, job.destination);
  else if (damaged) SetWorkerError(job.messages.fileRead, job.source);
  if (job.hasCrc && ~reg != job.crc) {
    ReportProgress(-total);
    SetWorkerError(job.messages.fileCrc, job.destination);
  }
}
