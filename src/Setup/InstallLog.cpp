// Installation logs: the undo entries recorded for the product's uninstaller
// and for the roll-back after a failure or a cancel.
#include <cstdio>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/InstallLogFormat.h"
#include "Setup/SetupObject.h"
#include "Setup/CrashPoints.h"
#include "Setup/SetupGlobals.h"
#include "Setup/TextHelpers.h"
#include "Strings/TextUtil.h"
#include "Undo/UndoEntry.h"

void CSetupObject::AddLogEntry(const std::string& logName, char type, const std::string& path) {
  for (auto& item : logItems) {
    if (item->fileName != logName) continue;
    item->AddEntryOnce(std::string(1, type) + ":" + path);
    return;
  }
}

bool CSetupObject::WriteLogs() {
  // Every failure fails the install: without its log the product cannot be
  // uninstalled, and the roll-back undoes what was done.
  auto refuse = [this](const char* key, const std::string& path) {
    std::string message = WorkerMessage(key);
    ReplaceAll(message, "%1", path);
    ShowMessage(message, kMbIconHand);
    return false;
  };
  for (auto& item : logItems)
    for (const auto& parent : item->parentLogs)
      AddLogEntry(parent, 'F', SetWithTrailingSlash(installDir) + item->fileName);
  if (!BeginJournal()) return false;
  // A product whose files made no folder (none at all, or none beside a
  // log) still gets its log: the folders are made, journaled and logged
  // before any log is written, so that each log names them.
  for (auto& item : logItems) {
    const std::string path = SetWithTrailingSlash(installDir) + item->fileName;
    const size_t folderEnd = path.find_last_of("\\/");
    if (!FileOps::DirectoryExists(path.substr(0, folderEnd)))
      CreatePath(item->fileName, path, true);
  }
  for (auto& item : logItems) {
    const std::string path = SetWithTrailingSlash(installDir) + item->fileName;
    // A log of an earlier installation is kept until this one has succeeded;
    // one that cannot be kept must not be overwritten (the roll-back would
    // then remove it as this run's).
    if (FileOps::FileExists(path) && journal_.MoveAside(path).empty()) {
      GAppFrame()->ErrorF("Cannot move the earlier installation log %s aside", path.c_str());
      return refuse("SETUP_STR_ERR_CREATE_FILE", path);
    }
    journal_.Created(path);
    FILE* file = FileOps::OpenFile(path, "wb");
    if (!file) {
      GAppFrame()->ErrorF("Cannot create installation log %s", path.c_str());
      return refuse("SETUP_STR_ERR_CREATE_FILE", path);
    }
    const std::string text = InstallLogFormat::Write(item->title, item->entries);
    CrashPoint("log");
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
      // A log cut short would let the uninstaller leave files behind.
      GAppFrame()->ErrorF("Cannot write installation log %s", path.c_str());
      return refuse("SETUP_STR_ERR_FILE_WRITE", path);
    }
  }
  return true;
}

void CSetupObject::Rollback() {
  if (rolledBack_) return;
  rolledBack_ = true;
  // Files and folders: only what this run created goes, and what it moved
  // aside comes back (the logs also name files that were there before).
  for (const std::string& path : journal_.RollBack())
    GAppFrame()->ErrorF("Roll-back: cannot put back %s", path.c_str());
  ForgetFolders();
  // Registry keys, file types and Game Explorer entries, newest first. A
  // key that was there before this run (an earlier installation's) stays.
  for (auto& item : logItems)
    for (auto entry = item->entries.rbegin(); entry != item->entries.rend(); ++entry) {
      if (entry->size() <= 2) continue;
      const char type = UpperAscii((*entry)[0]);
      if (type == 'F' || type == 'D') continue;
      if ((type == 'K' && !KeyCreatedByRun(RegistryRoot::LocalMachine, entry->substr(2))) ||
          (type == 'C' && !KeyCreatedByRun(RegistryRoot::ClassesRoot, entry->substr(2))))
        continue;
      UndoEntry(*entry);
    }
}

void CSetupObject::AbandonForEndOfSession() {
  StopWorker();
  if (result == RESULT_OK) result = RESULT_CANCELUSER;
  GAppFrame()->LogF("The session is ending: the installation is undone");
  Rollback();
  const std::string tempDir = TempDirFor(appName);
  if (!tempDir.empty()) RemoveTree(tempDir, true);
}

std::string CSetupObject::JournalPath() const {
  std::string temp;
  if (!services_.system->TempPath(temp)) return std::string();
  return temp + appName + " - Installer.journal";
}

bool CSetupObject::HoldRunLock(const std::string& name, const std::string& what) {
  if (!services_.runLocks || services_.runLocks->TryHold(name)) return true;
  std::string text = LocalizedText("SETUP_STR_ANOTHER_RUN");
  if (text.empty()) text = "Another installation is running: %1. Start this one again once it has ended.";
  ReplaceAll(text, "%1", what);
  ShowMessage(text, kMbIconHand);
  return false;
}

bool CSetupObject::BeginJournal() {
  if (journal_.Active()) return true;
  // Two runs into one folder would undo each other's files.
  const std::string folder = SetWithoutTrailingSlash(installDir);
  if (!HoldRunLock("destination:" + folder, folder)) return false;
  journal_.Begin(JournalPath(), installDir);
  return true;
}

void CSetupObject::RecoverKilledRun() {
  const std::string path = JournalPath();
  std::vector<std::string> problems;
  if (path.empty() || !RollbackJournal::Recover(path, problems)) return;
  GAppFrame()->LogF("Undid the changes of an interrupted installation (journal %s)", path.c_str());
  for (const std::string& problem : problems) GAppFrame()->ErrorF("Roll-back: cannot put back %s", problem.c_str());
  std::string text = LocalizedText("SETUP_STR_EARLIER_RUN_UNDONE");
  if (text.empty())
    text = "An earlier installation of %0 was interrupted. The changes it had made have been undone.";
  ShowMessage(text, kMbIconExclamation);
  CrashPoint("recovered");
}

void CSetupObject::UndoEntry(const std::string& entry) {
  // The same meaning the product's uninstaller gives each entry.
  ::UndoEntry(entry, *services_.registry, *services_.gameExplorer);
}
