#pragma once
// What this run changed, kept so that a failure, a cancel or a crash never
// costs the player a file or leaves the system pointing at nothing: files
// and folders the run created, files it moved aside because the
// installation replaces them, shortcuts, registry keys it created and
// values it set (with what they held before), and the Game Explorer
// registration. Each record reaches the system before the change it
// describes, so the next start of the installer can undo a run that was
// killed.
//
// The journal lies in a folder only administrators can write (see
// ISystemInfo::PrivateStateFolder): what it names is acted on with the
// installer's rights, so no program of the player's may plant or change it.
//
// The file is text, one record per line, fields split by a tab (a
// backslash, tab or line feed inside a field written "\\", "\t", "\n"):
//   setup-journal 2
//   product <product name>
//   destination <install folder>
//   created <file>
//   folder <folder>
//   moved <original> <backup>
//   key <root> <key>                      a key about to be created
//   value <root> <key> <name> none        a value about to be set, new
//   value <root> <key> <name> <type> <hex of the old bytes>
//   registered <instance guid> <library>  a Game Explorer registration
//   complete                              the run succeeded: only backups
//                                         remain to be deleted
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Containers/FrontCodedStrings.h"
#include "Os/Sync.h"
#include "Platform/SystemServices.h"

// What undoing a journal may touch besides files.
struct JournalServices {
  IRegistry* registry = nullptr;
  IGameExplorer* gameExplorer = nullptr;
  // The Start-menu and desktop folders: shortcuts and their folders may be
  // undone there as well as inside the destination.
  std::vector<std::string> shortcutFolders;
  std::string linkExtension;  // ".lnk" on Windows
};

class RollbackJournal {
 public:
  RollbackJournal() = default;
  ~RollbackJournal();
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  // Starts a journal in the file at path (empty: kept in memory only) for an
  // installation of product into destination. False when the file cannot
  // be created or written; nothing may then be changed, since a killed run
  // could not be undone.
  bool Begin(const std::string& path, const std::string& product, const std::string& destination);
  bool Active() const { return active_; }
  // False once a record could not be written to the file.
  bool Healthy() const { return !failed_; }

  // A file or folder this run is about to create.
  void Created(const std::string& path);
  // Files this run is about to create, handed to the system in one write.
  void Created(const std::vector<std::string>& paths);
  void CreatedFolder(const std::string& path);
  // Moves an existing file aside to a free name beside it, recording it
  // first; the backup's name, or empty when the file could not be moved.
  std::string MoveAside(const std::string& path);
  // A registry key this run is about to create.
  void CreatedKey(RegistryRoot root, const std::string& key);
  // A registry value this run is about to set: what it held (none: it was
  // not there), read before the change.
  void SettingValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                    const IRegistry::StoredValue* old);
  // A Game Explorer registration this run has just made.
  void Registered(const InstanceGuid& guid, const std::string& library);

  // Undoes the run, newest first: created files are removed, backups renamed
  // back over them, created folders removed when empty, values put back,
  // created keys removed when empty, the registration removed. Returns what
  // could not be put back.
  std::vector<std::string> RollBack(const JournalServices& services);
  // The installation succeeded: that is recorded on the disk first, then
  // the backups are deleted and the journal last, so that a kill at any
  // moment of it keeps the new installation whole. False when the record
  // could not be written (the backups are then kept).
  bool Commit(const JournalServices& services);

  // What the next start found of a journal.
  enum class Recovery {
    None,      // no journal
    Undone,    // a killed run's changes were undone
    Finished,  // a run that had succeeded: its backups were deleted
    Refused,   // a journal of another product or damaged: left alone
  };
  // Acts on the journal at path as its records tell, for the product that
  // is starting, and deletes the file. Only records naming paths inside the
  // journal's destination (or shortcuts inside the shortcut folders), and
  // backups named as MoveAside names them, are acted on.
  static Recovery Recover(const std::string& path, const std::string& product,
                          const JournalServices& services, std::vector<std::string>& problems);

  // A free name beside path with the given suffix (".setup-backup",
  // ".setup-new"): path + suffix, or with a number added when taken.
  static std::string FreeNameBeside(const std::string& path, const std::string& suffix);

 private:
  enum class Kind : uint8_t { File, Folder, Moved, Key, Value, Registration };
  struct Record {
    Record(Kind k, std::string p, std::string b = std::string())
        : kind(k), path(std::move(p)), backup(std::move(b)) {}
    Kind kind;
    std::string path;    // file, folder, original, key, library
    std::string backup;  // moved: the backup; value: the value's name; registration: the guid
    RegistryRoot root = RegistryRoot::LocalMachine;
    bool hadValue = false;
    IRegistry::StoredValue old;
  };
  // The run's records, oldest first, kept small: a game of many thousand
  // files has two records for each. A record of a created file or folder is
  // its kind and its path among the front-coded paths (a file's own name
  // after its temporary one costs two bytes); the few other records are
  // kept whole.
  class RecordLog {
   public:
    void Add(const Record& record);
    size_t Size() const { return entries_.size(); }
    Record At(size_t i) const;
    // The records kept whole, oldest first: every moved file is among them.
    const std::vector<Record>& Whole() const { return whole_; }
    void Clear();

   private:
    struct Entry {  // 8 bytes: a journal holds one for every file
      Kind kind;
      bool whole;  // place: in whole_, otherwise in paths_
      uint32_t place;
    };
    std::deque<Entry> entries_;
    FrontCodedStrings paths_;
    std::vector<Record> whole_;
  };
  static bool OnDisk(Kind kind);
  enum class Durability { Handed, Synced, SyncedNow };
  void Write(const std::string& line, Durability durability = Durability::Handed);
  // Nothing is removed or renamed through a folder that has become a link
  // (one planted during the run or since): such records are told, not done.
  static std::vector<std::string> Undo(const RecordLog& records, const std::string& destination,
                                       const JournalServices& services);
  static void DeleteBackups(const RecordLog& records, const std::string& destination,
                            const JournalServices& services, std::vector<std::string>* problems);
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
  bool unsynced_ = false;  // records written since the last sync began
  bool stopSyncing_ = false;
  bool active_ = false;
  bool failed_ = false;
  std::string path_;
  std::string destination_;
  std::FILE* file_ = nullptr;
  RecordLog records_;
};
