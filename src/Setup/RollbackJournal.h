#pragma once
// What this run changed on the disk, kept so that a failure, a cancel or a
// crash never costs the player a file: files and folders the run created,
// and files it moved aside because the installation replaces them. Each
// record reaches the system before the change it describes (a record of a
// file moved aside also the disk, soon after), so the next start of the
// installer can undo a run that was killed.
//
// The journal file is text, one record per line, fields split by a tab:
//   setup-journal 1
//   destination <install folder>
//   created <file>
//   folder <folder>
//   moved <original><TAB><backup>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Os/Sync.h"

class RollbackJournal {
 public:
  RollbackJournal() = default;
  ~RollbackJournal();
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  // Starts a journal in the file at path (empty: kept in memory only) for an
  // installation into destination. False when the file cannot be created;
  // the journal then still works in memory.
  bool Begin(const std::string& path, const std::string& destination);
  bool Active() const { return active_; }

  // A file or folder this run is about to create.
  void Created(const std::string& path);
  // Files this run is about to create, handed to the system in one write.
  void Created(const std::vector<std::string>& paths);
  void CreatedFolder(const std::string& path);
  // Moves an existing file aside to a free name beside it, recording it
  // first; the backup's name, or empty when the file could not be moved.
  std::string MoveAside(const std::string& path);

  // Undoes the run, newest first: created files are removed, backups renamed
  // back over them, created folders removed when empty. Returns the paths
  // that could not be put back.
  std::vector<std::string> RollBack();
  // The installation succeeded: backups are deleted, the journal forgotten.
  void Commit();

  // Undoes the run a journal file describes (left by a killed installer)
  // and deletes the file. Only records that name paths inside the journal's
  // destination, and backups named as MoveAside names them, are acted on: a
  // journal is outside input. False when there is no journal at path.
  static bool Recover(const std::string& path, std::vector<std::string>& problems);

  // A free name beside path with the given suffix (".setup-backup",
  // ".setup-new"): path + suffix, or with a number added when taken.
  static std::string FreeNameBeside(const std::string& path, const std::string& suffix);

 private:
  enum class Kind { File, Folder, Moved };
  struct Record {
    Kind kind;
    std::string path;
    std::string backup;
  };
  enum class Durability { Handed, Synced };
  void Write(const std::string& line, Durability durability = Durability::Handed);
  // Nothing is removed or renamed through a link below destination.
  static std::vector<std::string> Undo(const std::vector<Record>& records,
                                       const std::string& destination);
  void Close();
  // The syncing thread: pushes the file to the disk once a record that must
  // be synced has waited kSyncInterval, until told to stop.
  void SyncLoop();
  void StopSyncing();

  static constexpr std::chrono::milliseconds kSyncInterval{100};
  std::chrono::steady_clock::time_point lastSync_{};  // without a syncing thread
  std::thread syncer_;  // started by the first record that must be synced
  bool syncerFailed_ = false;
  SyncMutex syncLock_;
  SyncCondition syncWake_;
  bool unsynced_ = false;     // records written since the last sync began
  bool stopSyncing_ = false;
  bool active_ = false;
  std::string path_;
  std::string destination_;
  std::FILE* file_ = nullptr;
  std::vector<Record> records_;
};
