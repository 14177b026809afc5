// The copy as the steps see it: StartCopy prepares one file and hands it to
// the copy scheduler; a worker copies it with CopyEngine (CopyFile).
#include <system_error>
#include <vector>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/InstallLogFormat.h"
#include "Package/PackedFiles.h"
#include "Setup/CopyEngine.h"
#include "Setup/CrashPoints.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace {
const char kNewSuffix[] = ".setup-new";
}  // namespace

bool CSetupObject::RefuseLink(const std::string& path) {
  std::string text = RequiredText("SETUP_STR_LINK_IN_DESTINATION");
  ReplaceAll(text, "%1", path);
  ShowMessage(text, kMbIconHand);
  GAppFrame()->ErrorF("Refused: %s is a link inside the installation folder", path.c_str());
  return false;
}

bool CSetupObject::EarlierFileFailed() {
  const std::string error = copies_.WaitForFilesInHand();
  if (error.empty()) return false;
  ShowMessage(error, kMbIconHand);
  return true;
}

bool CSetupObject::PrepareDestination(const std::string& destination) {
  // A link in the file's place, to a file or a folder, is neither followed
  // nor replaced: someone put it there, and the run is refused.
  if (FileOps::IsLink(destination)) return EarlierFileFailed() ? false : RefuseLink(destination);
  if (!FileOps::FileExists(destination)) return true;
  if (!record_.Journal().MoveAside(destination).empty()) return true;
  if (EarlierFileFailed()) return false;
  std::string text = RequiredText("SETUP_STR_ERR_CREATE_FILE");
  ReplaceAll(text, "%1", destination);
  ShowMessage(text, kMbIconHand);
  return false;
}

bool CSetupObject::NextFileCanOverlap() const {
  // An empty queue: the step reports the outcome once every file is done.
  if (fileQueue.empty()) return false;
  const std::unique_ptr<const CSetupFileItem> front = fileQueue.Front();
  const CSetupFileItem& next = *front;
  // A disc is changed only when no file is read from the one in the drive.
  if (next.cd && next.cd != currentCd) return false;
  return next.isDirectory ||
         record_.Folders().NameIsFree(SetWithTrailingSlash(installDir) + next.destination);
}

bool CSetupObject::StartCopy(const StringList& logNames, const std::string& destination,
                             const std::string& sourceName, std::optional<uint32_t> expectedCrc,
                             CSetupFileItem* item) {
  if (!copies_.HasRoom()) return false;
  CrashPoint("file");
  CopyJob job;
  job.source =
      currentCd ? cdRoot + currentCd->packageDir + sourceName : package_.sourceDir + sourceName;
  job.volume = item ? item->volume : Volume::Loose();
  if (job.volume.IsLoose() && !FileOps::PathExists(job.source)) {
    // Names are found as Windows finds them, without regard to case: a
    // script's "Redist\EULA.txt" is the package's "redist\eula.txt".
    std::string found = FileOps::FindIgnoringCase(job.source);
    if (found.empty()) {
      const std::string fallback = package_.SupportFolder() + "\\" + sourceName;
      found = FileOps::FindIgnoringCase(fallback);
      if (found.empty()) {
        if (!EarlierFileFailed()) ReportFileNotFound(fallback, true);
        return false;
      }
    }
    job.source = found;
  }
  job.destination = destination;
  job.sourceName = sourceName;
  if (!job.volume.IsLoose()) {
    // Read from the package (or a volume file beside it), not from a file
    // of that name beside it.
    const int number = job.volume.Number();
    const std::string package = package_.PackagePath();
    const std::string holder = package_.InVolumeFile(number)
                                   ? PackageSource::VolumeFileName(number)
                                   : package.substr(package.find_last_of("\\/") + 1);
    job.shownSource = holder + ": " + sourceName;
  }
  job.crc = expectedCrc;
  job.messages = {RequiredText("SETUP_STR_ERR_FILE_READ"),
                  RequiredText("SETUP_STR_ERR_CREATE_FILE"),
                  RequiredText("SETUP_STR_ERR_FILE_WRITE"),
                  RequiredText("SETUP_STR_ERR_FILE_CRC"),
                  RequiredText("SETUP_STR_BIN_FILE_NOT_FOUND", false),
                  RequiredText("SETUP_STR_LINK_IN_DESTINATION")};
  // A file may fail after the step last looked: its failure is reported
  // now, before another file starts, so that the run never goes on as if
  // the file were there.
  const bool failureUnreported = copies_.SettleBeforeNextFile();
  if (failureUnreported && EarlierFileFailed()) return false;
  if (!record_.BeginJournal()) return false;
  // The folders are made whether or not a log records them (a file of no log
  // needs its folder too); each open log records them.
  const StringList pathLogs = logNames.empty() ? StringList{std::string()} : logNames;
  for (const auto& log : pathLogs) {
    if (!record_.CreatePath(log, destination, true)) {
      if (EarlierFileFailed()) return false;
      if (!record_.LinkFound().empty()) return RefuseLink(record_.LinkFound());
      std::string text = LocalizedText("SETUP_STR_UNABLE_CREATE_PATH");
      ReplaceAll(text, "%1", destination);
      ShowMessage(text, kMbIconHand);
      return false;
    }
  }
  // In a folder this run made there is nothing to move aside and the
  // temporary name is free: no need to ask the file system.
  const bool fresh = record_.Folders().IsFresh(destination, destination + kNewSuffix);
  if (!fresh && !PrepareDestination(destination)) return false;
  // A link under the temporary name is planted: its own name is not passed over.
  if (!fresh && FileOps::IsLink(destination + kNewSuffix))
    return RefuseLink(destination + kNewSuffix);
  // Written under a name of its own and renamed when whole: a failed or
  // killed copy never leaves a partial file under the final name.
  job.writeTo =
      fresh ? destination + kNewSuffix : RollbackJournal::FreeNameBeside(destination, kNewSuffix);
  const std::string above = CopyPreparation::FolderAbove(installDir);
  if (!installDir.empty() && WindowsPath::IsInside(destination, above)) job.checkedFrom = above;
  record_.Folders().Claim(destination);
  record_.Folders().Claim(job.writeTo);
  // A file no log records (X lines) is left only by the uninstaller: a run
  // that is undone takes it away like every other file it made, or the
  // folder would keep files the player never got a product for.
  record_.Journal().Created({job.writeTo, destination});
  if (!copies_.Hand(std::move(job))) {
    if (EarlierFileFailed()) return false;
    ShowMessage("Cannot create Thread.", kMbIconHand);
    return false;
  }
  for (const auto& log : logNames) record_.AddLogEntry(log, InstallLogFormat::kFile, destination);
  return true;
}

void CSetupObject::CopyFile(const CopyJob& job, ICopyReport& report) {
  if (!package_.PrepareVolumes(job.volume, [this] { return AnyFileListVolume(); }))
    return report.Fail(job.messages.binFileNotFound, std::string());
  PackedFiles* packed = nullptr;
  if (!job.volume.IsLoose()) {
    std::lock_guard<SyncMutex> lock(package_.PackageLock());
    packed = &package_.PackageFiles();
  }
  CopyEngine::Copy(job, packed, report, &package_.PackageLock());
}
