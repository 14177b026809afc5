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

using WindowsPath::IsSeparator;

const char kNewSuffix[] = ".setup-new";

// Levels above the installation folder are the player's choice and may be
// links (a drive reached through one); the folder itself and every level in
// it are checked: they lie below the folder that holds it.
std::string FolderAbove(const std::string& installDir) {
  std::string folder = SetWithoutTrailingSlash(installDir);
  const size_t cut = folder.find_last_of("\\/");
  if (cut != std::string::npos) folder.erase(cut);
  return folder;
}

// The form under which names are compared.
std::string NameKey(const std::string& path) { return WindowsPath::CompareKey(path); }

}  // namespace

bool CSetupObject::CreatePath(const std::string& logName, const std::string& path,
                              bool dropFileName, const std::string& checkedBelow) {
  linkFound_.clear();
  std::string full = path;
  if (!WindowsPath::IsRooted(full))
    full = SetWithTrailingSlash(services_.system->CurrentDirectory()) + full;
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
  const std::string trusted = checkedBelow.empty() ? FolderAbove(installDir) : checkedBelow;
  const bool guarded = !checkedBelow.empty() || !installDir.empty();
  const std::string trustedKey = NameKey(SetWithoutTrailingSlash(trusted));
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string& level = levels[i];
    // A folder seen or made earlier in this run is not asked about again:
    // thousands of files in a few folders would ask the same each time.
    // Where a folder is not held in place (natively), a level inside the
    // destination is checked again for each file: a link may have taken its
    // place since.
    const std::string key = NameKey(level);
    const bool checked = guarded && key.size() > trustedKey.size() + 1 &&
                         key.compare(0, trustedKey.size(), trustedKey) == 0 &&
                         (trustedKey.empty() || key[trustedKey.size()] == '\\');
    if (!knownFolders_.count(key) || (checked && !FileOps::HeldFolders::PinsNames())) {
      auto look = [&] {
        if (checked) return heldFolders_.Hold(level);
        return FileOps::DirectoryExists(level) ? FileOps::LevelKind::Folder
                                               : FileOps::LevelKind::Missing;
      };
      FileOps::LevelKind kind = look();
      bool made = false;
      if (kind == FileOps::LevelKind::Missing) {
        journal_.CreatedFolder(level);  // recorded first: a killed run must undo it
        // What was made is looked at too: a link may take its place at once.
        made = FileOps::MakeDirectory(level);
        kind = look();
      }
      if (kind == FileOps::LevelKind::Link) {
        linkFound_ = level;
        return false;
      }
      if (kind == FileOps::LevelKind::Folder) {
        knownFolders_.insert(key);
        if (made) madeFolders_.insert(key);
      } else if (i > 0 && !FileOps::DirectoryExists(levels[i - 1])) {
        // A parent that is missing cannot be helped; other failures are passed over.
        return false;
      }
    }
    AddLogEntry(logName, InstallLogFormat::kFolder, level);
  }
  return true;
}

bool CSetupObject::RefuseLink(const std::string& path) {
  std::string text = WorkerMessage("SETUP_STR_LINK_IN_DESTINATION");
  ReplaceAll(text, "%1", path);
  ShowMessage(text, kMbIconHand);
  GAppFrame()->ErrorF("Refused: %s is a link inside the installation folder", path.c_str());
  return false;
}

void CSetupObject::ForgetFolders() {
  heldFolders_.ReleaseAll();
  knownFolders_.clear();
  madeFolders_.clear();
  claimedNames_.clear();
}

bool CSetupObject::InMadeFolder(const std::string& destination) const {
  const std::string key = NameKey(destination);
  const size_t cut = key.find_last_of('\\');
  return cut != std::string::npos && madeFolders_.count(key.substr(0, cut)) != 0 &&
         !claimedNames_.count(key);
}

bool CSetupObject::NameIsFree(const std::string& destination) const {
  // Its own name, or one made from it by a suffix (".setup-new",
  // ".setup-backup"), in use by a file in hand would let two files meet.
  const std::string key = NameKey(destination);
  if (claimedNames_.count(key)) return false;
  const std::string derived = key + ".SETUP-";
  const auto next = claimedNames_.lower_bound(derived);
  return next == claimedNames_.end() || next->compare(0, derived.size(), derived) != 0;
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
  if (!journal_.MoveAside(destination).empty()) return true;
  if (EarlierFileFailed()) return false;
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

bool CSetupObject::NextFileCanOverlap() const {
  // An empty queue: the step reports the outcome once every file is done.
  if (fileQueue.empty()) return false;
  const CSetupFileItem& next = *fileQueue.front();
  // A disc is changed only when no file is read from the one in the drive.
  if (next.cd && next.cd != currentCd) return false;
  return next.isDirectory || NameIsFree(SetWithTrailingSlash(installDir) + next.destination);
}

bool CSetupObject::StartCopy(const StringList& logNames, const std::string& destination,
                             const std::string& sourceName, std::optional<uint32_t> expectedCrc,
                             CSetupFileItem* item) {
  if (!copies_.HasRoom()) return false;
  CrashPoint("file");
  CopyJob job;
  job.source = currentCd ? cdRoot + currentCd->packageDir + sourceName : sourceDir + sourceName;
  job.volume = item ? item->volume : Volume::Loose();
  if (job.volume.IsLoose() && !FileOps::PathExists(job.source)) {
    // Names are found as Windows finds them, without regard to case: a
    // script's "Redist\EULA.txt" is the package's "redist\eula.txt".
    std::string found = FileOps::FindIgnoringCase(job.source);
    if (found.empty()) {
      const std::string fallback = SupportFolder() + "\\" + sourceName;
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
  job.crc = expectedCrc;
  job.messages = {WorkerMessage("SETUP_STR_ERR_FILE_READ"),
                  WorkerMessage("SETUP_STR_ERR_CREATE_FILE"),
                  WorkerMessage("SETUP_STR_ERR_FILE_WRITE"),
                  WorkerMessage("SETUP_STR_ERR_FILE_CRC"),
                  WorkerMessage("SETUP_STR_BIN_FILE_NOT_FOUND", false),
                  WorkerMessage("SETUP_STR_LINK_IN_DESTINATION")};
  // A file may fail after the step last looked: its failure is reported
  // now, before another file starts, so that the run never goes on as if
  // the file were there.
  const bool failureUnreported = copies_.SettleBeforeNextFile();
  if (failureUnreported && EarlierFileFailed()) return false;
  if (!BeginJournal()) return false;
  // The folders are made whether or not a log records them (a file of no log
  // needs its folder too); each open log records them.
  const StringList pathLogs = logNames.empty() ? StringList{std::string()} : logNames;
  for (const auto& log : pathLogs) {
    if (!CreatePath(log, destination, true)) {
      if (EarlierFileFailed()) return false;
      if (!linkFound_.empty()) return RefuseLink(linkFound_);
      std::string text = LocalizedText("SETUP_STR_UNABLE_CREATE_PATH");
      ReplaceAll(text, "%1", destination);
      ShowMessage(text, kMbIconHand);
      return false;
    }
  }
  // In a folder this run made there is nothing to move aside and the
  // temporary name is free: no need to ask the file system.
  const bool fresh =
      InMadeFolder(destination) && !claimedNames_.count(NameKey(destination + kNewSuffix));
  if (!fresh && !PrepareDestination(destination)) return false;
  // A link under the temporary name is planted: its own name is not passed over.
  if (!fresh && FileOps::IsLink(destination + kNewSuffix))
    return RefuseLink(destination + kNewSuffix);
  // Written under a name of its own and renamed when whole: a failed or
  // killed copy never leaves a partial file under the final name.
  job.writeTo =
      fresh ? destination + kNewSuffix : RollbackJournal::FreeNameBeside(destination, kNewSuffix);
  const std::string above = FolderAbove(installDir);
  if (!installDir.empty() &&
      NameKey(destination).compare(0, above.size() + 1, NameKey(above) + "\\") == 0)
    job.checkedFrom = above;
  claimedNames_.insert(NameKey(destination));
  claimedNames_.insert(NameKey(job.writeTo));
  // A file no log records (X lines) stays after a roll-back, as it always
  // has; what it replaced comes back all the same.
  std::vector<std::string> created{job.writeTo};
  if (!logNames.empty()) created.push_back(destination);
  journal_.Created(created);
  if (!copies_.Hand(std::move(job))) {
    if (EarlierFileFailed()) return false;
    ShowMessage("Cannot create Thread.", kMbIconHand);
    return false;
  }
  for (const auto& log : logNames) AddLogEntry(log, InstallLogFormat::kFile, destination);
  return true;
}

void CSetupObject::CopyFile(const CopyJob& job, ICopyReport& report) {
  bool volumesMissing = false;
  {
    std::lock_guard<SyncMutex> volumes(volumeLock_);
    if (!volumesChecked_) {
      volumesChecked_ = true;
      if (!volumeTable.read) {
        // The package's volumes are found once for the whole run, outside
        // the scheduler's lock: the copy page must not wait on file input.
        ReadVolumeTable(PackagePath());
        SelectVolume(volumeTable, job.volume);
        // The file that found them missing fails; later files fail at the bank.
        volumesMissing = volumeTable.extents.empty() && AnyFileListVolume() && !LocateVolumeFiles();
      }
    }
  }
  if (volumesMissing) return report.Fail(job.messages.binFileNotFound, std::string());
  PackedFiles* packed = nullptr;
  if (!job.volume.IsLoose()) {
    std::lock_guard<SyncMutex> lock(packageLock_);
    packed = &PackageFiles();
  }
  CopyEngine::Copy(job, packed, report, &packageLock_);
}
