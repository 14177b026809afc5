#include "Setup/RollbackJournal.h"

#include <chrono>
#include <system_error>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Strings/TextUtil.h"

namespace {

constexpr char kHeader[] = "setup-journal 1";
constexpr char kBackupSuffix[] = ".setup-backup";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// path lies below folder (compared without regard to ASCII case, either
// separator), and is not folder itself.
bool Inside(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() <= folder.size() + 1) return false;
  if (!StartsWithNoCase(path, folder)) return false;
  const bool folderEnds = IsSeparator(folder.back());
  return folderEnds || IsSeparator(path[folder.size()]);
}

// A destination a journal may name: absolute, and not a drive or file
// system root (a hostile journal must not reach the whole disk).
bool PlausibleDestination(const std::string& path) {
  size_t parts = 0;
  bool inPart = false;
  for (char c : path) {
    if (IsSeparator(c)) inPart = false;
    else if (!inPart) {
      inPart = true;
      ++parts;
    }
  }
  const bool absolute = (!path.empty() && IsSeparator(path[0])) || (path.size() > 2 && path[1] == ':');
  const bool driveLetter = path.size() > 1 && path[1] == ':';
  return absolute && parts >= (driveLetter ? 2u : 1u) + 1;
}

std::string Folder(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// A level between folder and path is a link (one planted during the run):
// path is not where the run put its file.
bool ThroughLink(const std::string& path, const std::string& folder) {
  if (!Inside(path, folder)) return false;
  const bool folderEnds = IsSeparator(folder.back());
  if (FileOps::IsLink(folderEnds ? folder.substr(0, folder.size() - 1) : folder)) return true;
  for (size_t at = folder.size() + 1; at < path.size(); ++at)
    if (IsSeparator(path[at]) && FileOps::IsLink(path.substr(0, at))) return true;
  return false;
}

}  // namespace

RollbackJournal::~RollbackJournal() { Close(); }

void RollbackJournal::Close() {
  StopSyncing();
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void RollbackJournal::StopSyncing() {
  if (!syncer_.joinable()) return;
  {
    std::lock_guard<SyncMutex> lock(syncLock_);
    stopSyncing_ = true;
  }
  syncWake_.notify_all();
  syncer_.join();
  stopSyncing_ = false;
  unsynced_ = false;
  syncerFailed_ = false;
}

void RollbackJournal::SyncLoop() {
  std::unique_lock<SyncMutex> lock(syncLock_);
  for (;;) {
    syncWake_.wait(lock, [this] { return stopSyncing_ || unsynced_; });
    if (stopSyncing_) return;
    // Records that come meanwhile ride on the same sync.
    if (syncWake_.wait_for(lock, kSyncInterval, [this] { return stopSyncing_; })) return;
    unsynced_ = false;
    lock.unlock();
    FileOps::FlushToDisk(file_);
    lock.lock();
  }
}

bool RollbackJournal::Begin(const std::string& path, const std::string& destination) {
  Close();
  records_.clear();
  active_ = true;
  path_ = path;
  destination_ = destination;
  if (path.empty()) return true;
  file_ = FileOps::OpenFile(path, "wb");
  if (!file_) {
    GAppFrame()->WarningF("Cannot create the journal %s; a killed install cannot be undone", path.c_str());
    return false;
  }
  Write(kHeader);
  Write("destination\t" + destination);
  return true;
}

void RollbackJournal::Write(const std::string& line, Durability durability) {
  if (!file_) return;
  std::fputs((line + "\n").c_str(), file_);
  // Handed to the system before the change it describes, so a killed or
  // crashed process leaves it complete.
  std::fflush(file_);
  // What a power loss may cost is only cleaning up, never a file: a record
  // of a file this run made reaches the disk when the system writes it (a
  // sync would also push every file copied so far to the disk, and a copy of
  // many small files would wait for it). A record of a player's file moved
  // aside reaches it within kSyncInterval, so that the file is put back
  // under its own name; on a thread of its own, so that the files handed to
  // the copy never wait for the disk.
  if (durability != Durability::Synced) return;
  if (!syncer_.joinable() && !syncerFailed_) {
    try {
      syncer_ = std::thread(&RollbackJournal::SyncLoop, this);
    } catch (const std::system_error&) {
      syncerFailed_ = true;
    }
  }
  if (syncer_.joinable()) {
    bool wake;
    {
      std::lock_guard<SyncMutex> lock(syncLock_);
      wake = !unsynced_;
      unsynced_ = true;
    }
    if (wake) syncWake_.notify_one();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - lastSync_ >= kSyncInterval) {
    FileOps::FlushToDisk(file_);
    lastSync_ = now;
  }
}

void RollbackJournal::Created(const std::string& path) {
  Write("created\t" + path);
  records_.push_back({Kind::File, path, std::string()});
}

void RollbackJournal::Created(const std::vector<std::string>& paths) {
  std::string lines;
  for (size_t i = 0; i < paths.size(); ++i) lines += (i ? "\ncreated\t" : "created\t") + paths[i];
  Write(lines);
  for (const std::string& path : paths) records_.push_back({Kind::File, path, std::string()});
}

void RollbackJournal::CreatedFolder(const std::string& path) {
  Write("folder\t" + path);
  records_.push_back({Kind::Folder, path, std::string()});
}

std::string RollbackJournal::FreeNameBeside(const std::string& path, const std::string& suffix) {
  std::string name = path + suffix;
  for (int n = 2; FileOps::PathExists(name) || FileOps::IsLink(name); ++n)
    name = path + suffix + std::to_string(n);
  return name;
}

std::string RollbackJournal::MoveAside(const std::string& path) {
  const std::string backup = FreeNameBeside(path, kBackupSuffix);
  Write("moved\t" + path + "\t" + backup, Durability::Synced);
  if (!FileOps::RenamePath(path, backup, false)) return std::string();
  records_.push_back({Kind::Moved, path, backup});
  return backup;
}

std::vector<std::string> RollbackJournal::Undo(const std::vector<Record>& records,
                                               const std::string& destination) {
  std::vector<std::string> problems;
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    if (ThroughLink(record->path, destination)) {
      problems.push_back(record->path);
      continue;
    }
    switch (record->kind) {
      case Kind::File:
        if (FileOps::FileExists(record->path) || FileOps::IsLink(record->path)) {
          FileOps::MakeWritable(record->path);
          if (!FileOps::RemoveFile(record->path)) problems.push_back(record->path);
        }
        break;
      case Kind::Folder:
        // Left when something else now lies in it.
        FileOps::RemoveEmptyDirectory(record->path);
        break;
      case Kind::Moved:
        // A link moved aside is put back as a link: looked at, never followed.
        if (!FileOps::PathExists(record->backup) && !FileOps::IsLink(record->backup))
          break;  // never moved, or already back
        if (FileOps::IsLink(record->path)) {
          FileOps::RemoveLink(record->path);
        } else if (FileOps::FileExists(record->path)) {
          FileOps::MakeWritable(record->path);
          FileOps::RemoveFile(record->path);
        }
        if (!FileOps::RenamePath(record->backup, record->path, false)) problems.push_back(record->path);
        break;
    }
  }
  return problems;
}

std::vector<std::string> RollbackJournal::RollBack() {
  std::vector<std::string> problems = Undo(records_, destination_);
  records_.clear();
  Close();
  if (!path_.empty()) FileOps::RemoveFile(path_);
  active_ = false;
  return problems;
}

void RollbackJournal::Commit() {
  for (const Record& record : records_) {
    if (record.kind != Kind::Moved || ThroughLink(record.backup, destination_)) continue;
    FileOps::MakeWritable(record.backup);
    FileOps::RemoveFile(record.backup);
  }
  records_.clear();
  Close();
  if (!path_.empty()) FileOps::RemoveFile(path_);
  active_ = false;
}

bool RollbackJournal::Recover(const std::string& path, std::vector<std::string>& problems) {
  std::string text;
  if (FileOps::IsLink(path) || !FileOps::ReadWholeFile(path, text)) return false;
  std::vector<Record> records;
  std::string destination;
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();  // a last line cut by the crash: its change never began
    const std::string line = text.substr(start, end - start);
    const bool whole = end < text.size();
    start = end + 1;
    if (first) {
      first = false;
      if (line != kHeader) break;
      continue;
    }
    if (!whole) break;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string kind = line.substr(0, tab), rest = line.substr(tab + 1);
    if (kind == "destination") {
      destination = PlausibleDestination(rest) ? rest : std::string();
    } else if (kind == "created" && Inside(rest, destination)) {
      records.push_back({Kind::File, rest, std::string()});
    } else if (kind == "folder" && Inside(rest, destination)) {
      records.push_back({Kind::Folder, rest, std::string()});
    } else if (kind == "moved") {
      const size_t split = rest.find('\t');
      if (split == std::string::npos) continue;
      const std::string original = rest.substr(0, split), backup = rest.substr(split + 1);
      // A backup lies beside its original under the name MoveAside gives it.
      if (Inside(original, destination) && Folder(backup) == Folder(original) &&
          StartsWithNoCase(backup, original + kBackupSuffix))
        records.push_back({Kind::Moved, original, backup});
    }
  }
  problems = Undo(records, destination);
  FileOps::RemoveFile(path);
  return true;
}
