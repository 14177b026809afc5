// The copy as the steps see it: StartCopy prepares one file and hands it to
// a worker thread; the worker copies it with CopyEngine and reports through
// the fields that workerLock guards.
#include <system_error>
#include <vector>

#include "Os/FileOps.h"
#include "Package/PackedFiles.h"
#include "Setup/CopyEngine.h"
#include "Setup/CrashPoints.h"
#include "Setup/SetupGlobals.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAbsolute(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || (!path.empty() && IsSeparator(path[0]));
}

}  // namespace

// The worker's view of the shared fields: each report holds the lock only
// while it updates them.
class CSetupObject::WorkerReport : public ICopyReport {
 public:
  explicit WorkerReport(CSetupObject& setup) : setup_(setup) {}
  bool Advance(int64_t n) override {
    CrashPoint("chunk");
    std::lock_guard<std::mutex> lock(setup_.workerLock);
    setup_.bytesDone += n;
    return setup_.stopRequested != 0;
  }
  bool StopRequested() override {
    std::lock_guard<std::mutex> lock(setup_.workerLock);
    return setup_.stopRequested != 0;
  }
  void Fail(const std::string& text, const std::string& path) override {
    std::string message = text;
    ReplaceAll(message, "%1", path);
    std::lock_guard<std::mutex> lock(setup_.workerLock);
    setup_.workerError = message;
  }

 private:
  CSetupObject& setup_;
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
    if (!FileOps::DirectoryExists(level)) {
      journal_.CreatedFolder(level);  // recorded first: a killed run must undo it
      if (!FileOps::MakeDirectory(level)) {
        // A parent that is missing cannot be helped; other failures are passed over.
        const bool parentMissing = i > 0 && !FileOps::DirectoryExists(levels[i - 1]);
        if (parentMissing) return false;
      }
    }
    AddLogEntry(logName, 'D', level);
  }
  return true;
}

bool CSetupObject::PrepareDestination(const std::string& destination) {
  if (!FileOps::FileExists(destination) && !FileOps::IsLink(destination)) return true;
  if (!journal_.MoveAside(destination).empty()) return true;
  std::string text = WorkerMessage("SETUP_STR_ERR_CREATE_FILE");
  ReplaceAll(text, "%1", destination);
  ShowMessage(text, kMbIconHand);
  return false;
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
  CrashPoint("file");
  // A finished worker's thread is released before the next one starts.
  if (workerThread.joinable()) workerThread.join();
  CopyJob job;
  job.source = currentCd ? cdRoot + currentCd->packageDir + sourceName : sourceDir + sourceName;
  job.volume = item ? item->volume : -1;
  if (job.volume == -1 && !FileOps::PathExists(job.source)) {
    // Names are found as Windows finds them, without regard to case: a
    // script's "Redist\EULA.txt" is the package's "redist\eula.txt".
    std::string found = FileOps::FindIgnoringCase(job.source);
    if (found.empty()) {
      const std::string fallback = TempDirFor(appName) + "\\" + sourceName;
      found = FileOps::FindIgnoringCase(fallback);
      if (found.empty() && !FileExists(fallback, true)) return false;
    }
    job.source = found;
  }
  job.destination = destination;
  job.sourceName = sourceName;
  job.crc = expectedCrc;
  job.hasCrc = hasCrc;
  job.messages = {WorkerMessage("SETUP_STR_ERR_FILE_READ"), WorkerMessage("SETUP_STR_ERR_CREATE_FILE"),
                  WorkerMessage("SETUP_STR_ERR_FILE_WRITE"), WorkerMessage("SETUP_STR_ERR_FILE_CRC"),
                  WorkerMessage("SETUP_STR_BIN_FILE_NOT_FOUND", false)};
  {
    std::lock_guard<std::mutex> lock(workerLock);
    currentDestinationName = job.destination;
    currentSourceName = job.source;
    stopRequested = 0;
    workerBusy = 0;
    workerError.clear();
  }
  if (!BeginJournal()) return false;
  // The folders are made whether or not a log records them (a file of no log
  // needs its folder too); each open log records them.
  const StringList pathLogs = logNames.empty() ? StringList{std::string()} : logNames;
  for (const auto& log : pathLogs) {
    if (!CreatePath(log, destination, true)) {
      std::string text = LocalizedText("SETUP_STR_UNABLE_CREATE_PATH");
      ReplaceAll(text, "%1", destination);
      ShowMessage(text, kMbIconHand);
      return false;
    }
  }
  if (!PrepareDestination(destination)) return false;
  // Written under a name of its own and renamed when whole: a failed or
  // killed copy never leaves a partial file under the final name.
  job.writeTo = RollbackJournal::FreeNameBeside(destination, ".setup-new");
  journal_.Created(job.writeTo);
  // A file no log records (X lines) stays after a roll-back, as it always
  // has; what it replaced comes back all the same.
  if (!logNames.empty()) journal_.Created(destination);
  {
    std::lock_guard<std::mutex> lock(workerLock);
    workerBusy = 1;
  }
  try {
    workerThread = std::thread(&CSetupObject::CopyWorker, this, std::move(job));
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

void CSetupObject::CopyWorker(CopyJob job) {
  WorkerReport report(*this);
  bool ready = true;
  bool firstFile;
  {
    std::lock_guard<std::mutex> lock(workerLock);
    firstFile = !volumeTable.read;
  }
  if (firstFile) {
    // The package's volumes are found once for the whole run, outside the
    // lock: the copy page must not wait on file input.
    const std::string package = PackagePath();
    ReadVolumeTable(package);
    {
      std::lock_guard<std::mutex> lock(workerLock);
      SelectVolume(volumeTable, job.volume);
    }
    if (volumeTable.extents.empty() && AnyFileListVolume() && !LocateVolumeFiles()) {
      report.Fail(job.messages.binFileNotFound, std::string());
      ready = false;
    }
  }
  if (ready) {
    CopyEngine::Copy(job, job.volume == -1 ? nullptr : &PackageFiles(), report);
  }
  {
    std::lock_guard<std::mutex> lock(workerLock);
    workerBusy = 0;
  }
  workerIdle.notify_all();
  if (IWorkerListener* listener = workerListener.load()) listener->WorkerFinished();
}
