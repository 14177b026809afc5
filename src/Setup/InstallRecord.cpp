// Installation logs: the undo entries recorded for the product's uninstaller
// and for the roll-back after a failure or a cancel.
#include "Setup/InstallRecord.h"

#include <cstdio>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/InstallLogFormat.h"
#include "Setup/CrashPoints.h"
#include "Setup/TextHelpers.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"
#include "Undo/UndoEntry.h"

InstallRecord::InstallRecord(const SetupServices& services, const RunContext& run,
                             SetupModel& model, IRunMessages& messages)
    : services_(services), run_(run), model_(model), messages_(messages) {}

void InstallRecord::AddLogEntry(const std::string& logName, char type, const std::string& path) {
  for (auto& item : model_.logItems) {
    if (item->fileName != logName) continue;
    item->AddEntryOnce(std::string(1, type) + ":" + path);
    return;
  }
}

bool InstallRecord::CreatePath(const std::string& logName, const std::string& path,
                               bool dropFileName, const std::string& checkedBelow) {
  std::string full = path;
  if (!WindowsPath::IsRooted(full))
    full = SetWithTrailingSlash(services_.system->CurrentDirectory()) + full;
  if (dropFileName) {
    const size_t last = full.find_last_of("\\/");
    full = last == std::string::npos ? std::string() : full.substr(0, last);
  }
  const std::string trusted =
      checkedBelow.empty() ? CopyPreparation::FolderAbove(model_.installDir) : checkedBelow;
  const bool guarded = !checkedBelow.empty() || !model_.installDir.empty();
  std::vector<std::string> levels;
  const bool made = folders_.MakeFolders(full, trusted, guarded, levels);
  for (const std::string& level : levels) AddLogEntry(logName, InstallLogFormat::kFolder, level);
  return made;
}

bool InstallRecord::WriteLogs() {
  // Every failure fails the install: without its log the product cannot be
  // uninstalled, and the roll-back undoes what was done.
  auto refuse = [this](const char* key, const std::string& path) {
    std::string message = messages_.RequiredText(key);
    ReplaceAll(message, "%1", path);
    messages_.ShowMessage(message, kMbIconHand);
    return false;
  };
  for (auto& item : model_.logItems)
    for (const auto& parent : item->parentLogs)
      AddLogEntry(parent, InstallLogFormat::kFile,
                  WindowsPath::Join(model_.installDir, item->fileName));
  if (!BeginJournal()) return false;
  // A product whose files made no folder (none at all, or none beside a
  // log) still gets its log: the folders are made, journaled and logged
  // before any log is written, so that each log names them.
  for (auto& item : model_.logItems) {
    const std::string path = WindowsPath::Join(model_.installDir, item->fileName);
    const size_t folderEnd = path.find_last_of("\\/");
    if (!FileOps::DirectoryExists(path.substr(0, folderEnd)))
      CreatePath(item->fileName, path, true);
  }
  for (auto& item : model_.logItems) {
    const std::string path = WindowsPath::Join(model_.installDir, item->fileName);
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
    CrashPoint("log");
    InstallLogFormat::PieceWriter writer(item->title, [file](const std::string& piece) {
      return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
    });
    item->ForEachEntry([&](const std::string& entry) { writer.Add(entry); });
    const bool written = writer.Finish();
    if (std::fclose(file) != 0 || !written) {
      // A log cut short would let the uninstaller leave files behind.
      GAppFrame()->ErrorF("Cannot write installation log %s", path.c_str());
      return refuse("SETUP_STR_ERR_FILE_WRITE", path);
    }
  }
  return true;
}

void InstallRecord::Rollback() {
  if (rolledBack_) return;
  rolledBack_ = true;
  // Everything this run changed is in its journal, newest first: files and
  // folders it created go, what it moved aside comes back, registry values
  // get what they held before, keys it created go when empty, and its Game
  // Explorer registration is removed. What was there before stays. The
  // folders held open are let go first: a held folder cannot be removed.
  folders_.Forget();
  for (const std::string& path : journal_.RollBack(JournalContext()))
    GAppFrame()->ErrorF("Roll-back: cannot put back %s", path.c_str());
}

JournalServices InstallRecord::JournalContext() const {
  JournalServices context;
  context.registry = services_.registry;
  context.gameExplorer = services_.gameExplorer;
  if (services_.shortcutFolders) context.shortcutFolders = services_.shortcutFolders->Folders();
  context.linkExtension =
      services_.shellLinks ? services_.shellLinks->LinkExtension() : std::string();
  return context;
}

std::string InstallRecord::JournalPath() const {
  // Never the temporary folder: the player's programs can write there, and
  // what a journal names is undone with the installer's rights.
  std::string folder;
  if (!services_.system->PrivateStateFolder(folder)) return std::string();
  // One per product, under a name any file system takes.
  std::string name = run_.appName;
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 ||
        std::string("<>:\"/\\|?*").find(c) != std::string::npos)
      c = '_';
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.empty()) name = "product";
  return WindowsPath::Join(folder, name) + ".journal";
}

bool InstallRecord::HoldRunLock(const std::string& name, const std::string& what) {
  if (!services_.runLocks || services_.runLocks->TryHold(name)) return true;
  std::string text = messages_.LocalizedText("SETUP_STR_ANOTHER_RUN");
  if (text.empty())
    text = "Another installation is running: %1. Start this one again once it has ended.";
  ReplaceAll(text, "%1", what);
  messages_.ShowMessage(text, kMbIconHand);
  return false;
}

bool InstallRecord::BeginJournal() {
  if (journal_.Active()) return journal_.Healthy() || ReportJournalFailure();
  // Two runs into one folder would undo each other's files.
  const std::string folder = SetWithoutTrailingSlash(model_.installDir);
  if (!HoldRunLock("destination:" + folder, folder)) return false;
  // A change that a kill could leave behind without a way back is not made.
  const std::string path = JournalPath();
  if (path.empty() || !journal_.Begin(path, run_.appName, model_.installDir))
    return ReportJournalFailure();
  return true;
}

bool InstallRecord::ReportJournalFailure() {
  if (journalFailureShown_) return false;
  journalFailureShown_ = true;
  std::string text = messages_.LocalizedText("SETUP_STR_NO_JOURNAL");
  if (text.empty())
    text =
        "Setup cannot record its changes in %1, so an interrupted installation could not be "
        "undone. "
        "Nothing more is changed.";
  const std::string path = JournalPath();
  ReplaceAll(text, "%1", path.empty() ? std::string("the system's program data folder") : path);
  messages_.ShowMessage(text, kMbIconHand);
  return false;
}

void InstallRecord::RecoverKilledRun() {
  const std::string path = JournalPath();
  std::vector<std::string> problems;
  if (path.empty()) return;
  const RollbackJournal::Recovery recovery =
      RollbackJournal::Recover(path, run_.appName, JournalContext(), problems);
  for (const std::string& problem : problems)
    GAppFrame()->ErrorF("Roll-back: cannot put back %s", problem.c_str());
  switch (recovery) {
    case RollbackJournal::Recovery::None:
      return;
    case RollbackJournal::Recovery::Refused: {
      // Kept for whoever looks into it, out of the way of this run's journal.
      const std::string aside = RollbackJournal::FreeNameBeside(path, ".refused");
      FileOps::RenamePath(path, aside, false);
      GAppFrame()->ErrorF("A journal that is not this product's was set aside as %s",
                          aside.c_str());
      return;
    }
    case RollbackJournal::Recovery::Finished:
      // The earlier run had succeeded; only its replaced files were left.
      GAppFrame()->LogF("Finished the clean-up of a completed installation (journal %s)",
                        path.c_str());
      CrashPoint("recovered");
      return;
    case RollbackJournal::Recovery::Undone:
      break;
  }
  GAppFrame()->LogF("Undid the changes of an interrupted installation (journal %s)", path.c_str());
  std::string text = messages_.LocalizedText("SETUP_STR_EARLIER_RUN_UNDONE");
  if (text.empty())
    text =
        "An earlier installation of %0 was interrupted. The changes it had made have been undone.";
  messages_.ShowMessage(text, kMbIconExclamation);
  CrashPoint("recovered");
}

void InstallRecord::UndoEntry(const std::string& entry) {
  // The same meaning the product's uninstaller gives each entry.
  ::UndoEntry(entry, *services_.registry, *services_.gameExplorer);
}
