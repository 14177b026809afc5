#include "Setup/RollbackJournal.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Platform/RegistryRootName.h"
#include "Setup/CrashPoints.h"
#include "Strings/TabRecord.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"
#include "Undo/GuidText.h"

namespace {

constexpr char kHeader[] = "setup-journal 2";
constexpr char kBackupSuffix[] = ".setup-backup";

// Record names, written and read here alone.
constexpr char kProduct[] = "product";
constexpr char kDestination[] = "destination";
constexpr char kCreated[] = "created";
constexpr char kFolder[] = "folder";
constexpr char kMoved[] = "moved";
constexpr char kKey[] = "key";
constexpr char kValue[] = "value";
constexpr char kNoValue[] = "none";
constexpr char kRegistered[] = "registered";
constexpr char kComplete[] = "complete";

using WindowsPath::IsInside;
using WindowsPath::IsSeparator;

// A destination a journal may name: absolute, and not a drive or file
// system root (a damaged journal must not reach the whole disk).
bool PlausibleDestination(const std::string& path) {
  size_t parts = 0;
  bool inPart = false;
  for (char c : path) {
    if (IsSeparator(c))
      inPart = false;
    else if (!inPart) {
      inPart = true;
      ++parts;
    }
  }
  // "C:" alone has too few parts below.
  const bool absolute = WindowsPath::IsRooted(path);
  const bool driveLetter = path.size() > 1 && path[1] == ':';
  return absolute && parts >= (driveLetter ? 2u : 1u) + 1;
}

std::string Folder(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string Line(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += '\t';
    line += EscapeField(field);
  }
  return line;
}

bool ParseRoot(const std::string& name, RegistryRoot& root) {
  for (RegistryRoot r :
       {RegistryRoot::LocalMachine, RegistryRoot::ClassesRoot, RegistryRoot::CurrentUser})
    if (name == RegistryRootName(r)) {
      root = r;
      return true;
    }
  return false;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

bool FromHex(const std::string& text, std::string& bytes) {
  if (text.size() % 2) return false;
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// A path with each run of separators made one and none at the end, as the
// walk along its folders wants it ("C:\\Games\\Vantor\\" + "\\log" is
// how a destination with a final separator is joined).
std::string Clean(const std::string& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    // A network path keeps its two leading separators.
    if (IsSeparator(path[i]) && i > 1 && IsSeparator(out.back())) continue;
    out += path[i];
  }
  while (out.size() > 1 && IsSeparator(out.back())) out.pop_back();
  return out;
}

// True when a folder between folder and path (both left out: the folder may
// be a link the system made, such as a desktop mapped elsewhere) is a link.
bool LinkBelow(const std::string& path, const std::string& folder) {
  const std::string clean = Clean(path);
  for (size_t at = Clean(folder).size() + 1; at < clean.size(); ++at)
    if (IsSeparator(clean[at]) && FileOps::IsLink(clean.substr(0, at))) return true;
  return false;
}

// Where the records of a journal may act: inside its destination, or, for
// shortcuts and their folders, inside a shortcut folder; never through a
// link below either (a folder swapped for a link since the run).
class Area {
 public:
  Area(const std::string& destination, const JournalServices& services)
      : destination_(destination), services_(services) {}

  // A folder: the destination itself may be one the run made.
  bool HoldsFolder(const std::string& path) const {
    return InDestination(path) || EqualsNoCase(Clean(path), Clean(destination_)) ||
           InShortcutFolder(path) != nullptr;
  }
  bool HoldsFile(const std::string& path) const {
    if (InDestination(path)) return true;
    // Of the shortcut folders, only shortcuts.
    const std::string extension =
        services_.linkExtension.empty() ? ".lnk" : services_.linkExtension;
    return InShortcutFolder(path) && EndsWithNoCase(path, extension);
  }
  // True when something on the way to path, below its folder of the area,
  // is now a link. A path outside the area is one this process recorded
  // itself (a journal read back holds no such record): a shortcut folder
  // the service does not list, checked by nothing but the run that made it.
  bool ReachedThroughLink(const std::string& path) const {
    if (EqualsNoCase(Clean(path), Clean(destination_))) return FileOps::IsLink(destination_);
    if (InDestination(path)) return FileOps::IsLink(destination_) || LinkBelow(path, destination_);
    const std::string* folder = InShortcutFolder(path);
    return folder && LinkBelow(path, *folder);
  }

 private:
  bool InDestination(const std::string& path) const { return IsInside(path, destination_); }
  const std::string* InShortcutFolder(const std::string& path) const {
    for (const std::string& folder : services_.shortcutFolders)
      if (IsInside(path, folder)) return &folder;
    return nullptr;
  }
  const std::string& destination_;
  const JournalServices& services_;
};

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

bool RollbackJournal::Begin(const std::string& path, const std::string& product,
                            const std::string& destination) {
  Close();
  records_.Clear();
  active_ = true;
  failed_ = false;
  path_ = path;
  destination_ = destination;
  if (path.empty()) return true;
  // Made new, never through a link and never over a file that is there:
  // a journal left by a killed run has been dealt with before this.
  FileOps::RemoveFile(path);
  file_ = FileOps::CreateNewFile(path);
  if (!file_) {
    GAppFrame()->ErrorF("Cannot create the journal %s", path.c_str());
    failed_ = true;
    return false;
  }
  Write(kHeader);
  Write(Line({kProduct, product}));
  // On the disk before any change: the next start must know where to look.
  Write(Line({kDestination, destination}), Durability::SyncedNow);
  return !failed_;
}

void RollbackJournal::Write(const std::string& line, Durability durability) {
  if (!file_) return;
  // Handed to the system before the change it describes, so a killed or
  // crashed process leaves it complete.
  if (std::fputs((line + "\n").c_str(), file_) < 0 || std::fflush(file_) != 0) {
    if (!failed_) GAppFrame()->ErrorF("Cannot write to the journal %s", path_.c_str());
    failed_ = true;
    return;
  }
  if (durability == Durability::SyncedNow) {
    if (!FileOps::FlushToDisk(file_)) failed_ = true;
    return;
  }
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
  Write(Line({kCreated, path}));
  records_.Add({Kind::File, path, std::string()});
}

void RollbackJournal::Created(const std::vector<std::string>& paths) {
  std::string lines;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i) lines += '\n';
    lines += Line({kCreated, paths[i]});
  }
  Write(lines);
  for (const std::string& path : paths) records_.Add({Kind::File, path, std::string()});
}

void RollbackJournal::CreatedFolder(const std::string& path) {
  Write(Line({kFolder, path}));
  records_.Add({Kind::Folder, path, std::string()});
}

std::string RollbackJournal::FreeNameBeside(const std::string& path, const std::string& suffix) {
  std::string name = path + suffix;
  for (int n = 2; FileOps::PathExists(name) || FileOps::IsLink(name); ++n)
    name = path + suffix + std::to_string(n);
  return name;
}

std::string RollbackJournal::MoveAside(const std::string& path) {
  const std::string backup = FreeNameBeside(path, kBackupSuffix);
  Write(Line({kMoved, path, backup}), Durability::Synced);
  if (!FileOps::RenamePath(path, backup, false)) return std::string();
  records_.Add({Kind::Moved, path, backup});
  return backup;
}

void RollbackJournal::CreatedKey(RegistryRoot root, const std::string& key) {
  // Registry changes are few: each record is on the disk before its change.
  Write(Line({kKey, RegistryRootName(root), key}), Durability::SyncedNow);
  Record record{Kind::Key, key, std::string()};
  record.root = root;
  records_.Add(record);
}

void RollbackJournal::SettingValue(RegistryRoot root, const std::string& key,
                                   const std::string& valueName,
                                   const IRegistry::StoredValue* old) {
  if (old)
    Write(Line({kValue, RegistryRootName(root), key, valueName, std::to_string(old->type),
                Hex(old->bytes)}),
          Durability::SyncedNow);
  else
    Write(Line({kValue, RegistryRootName(root), key, valueName, kNoValue}), Durability::SyncedNow);
  Record record{Kind::Value, key, valueName};
  record.root = root;
  record.hadValue = old != nullptr;
  if (old) record.old = *old;
  records_.Add(record);
}

void RollbackJournal::Registered(const InstanceGuid& guid, const std::string& library) {
  Write(Line({kRegistered, FormatGuid(guid), library}), Durability::SyncedNow);
  records_.Add({Kind::Registration, library, FormatGuid(guid)});
}

bool RollbackJournal::OnDisk(Kind kind) {
  return kind == Kind::File || kind == Kind::Folder || kind == Kind::Moved;
}

void RollbackJournal::RecordLog::Add(const Record& record) {
  const bool pathOnly = (record.kind == Kind::File || record.kind == Kind::Folder) &&
                        record.backup.empty() && paths_.Size() < UINT32_MAX;
  if (!pathOnly || whole_.size() >= UINT32_MAX) {
    entries_.push_back({record.kind, true, static_cast<uint32_t>(whole_.size())});
    whole_.push_back(record);
    return;
  }
  entries_.push_back({record.kind, false, static_cast<uint32_t>(paths_.Add(record.path))});
}

RollbackJournal::Record RollbackJournal::RecordLog::At(size_t i) const {
  const Entry& entry = entries_[i];
  if (entry.whole) return whole_[entry.place];
  return {entry.kind, paths_.At(entry.place)};
}

void RollbackJournal::RecordLog::Clear() {
  entries_.clear();
  paths_.Clear();
  whole_.clear();
}

std::vector<std::string> RollbackJournal::Undo(const RecordLog& records,
                                               const std::string& destination,
                                               const JournalServices& services) {
  std::vector<std::string> problems;
  const Area area(destination, services);
  for (size_t i = records.Size(); i-- > 0;) {
    const Record record = records.At(i);
    if (OnDisk(record.kind) && area.ReachedThroughLink(record.path)) {
      problems.push_back(record.path);
      continue;
    }
    switch (record.kind) {
      case Kind::File:
        if (FileOps::FileExists(record.path) || FileOps::IsLink(record.path)) {
          FileOps::MakeWritable(record.path);
          if (!FileOps::RemoveFile(record.path)) problems.push_back(record.path);
        }
        break;
      case Kind::Folder:
        // Left when something else now lies in it.
        FileOps::RemoveEmptyDirectory(record.path);
        break;
      case Kind::Moved:
        if (!FileOps::PathExists(record.backup)) break;  // never moved, or already back
        if (FileOps::FileExists(record.path) || FileOps::IsLink(record.path)) {
          FileOps::MakeWritable(record.path);
          FileOps::RemoveFile(record.path);
        }
        if (!FileOps::RenamePath(record.backup, record.path, false))
          problems.push_back(record.path);
        break;
      case Kind::Key:
        // Only when nothing else has been put into it since.
        if (services.registry) services.registry->DeleteKeyIfEmpty(record.root, record.path);
        break;
      case Kind::Value: {
        if (!services.registry) break;
        const bool done = record.hadValue ? services.registry->WriteStoredValue(
                                                record.root, record.path, record.backup, record.old)
                                          : services.registry->DeleteValue(record.root, record.path,
                                                                           record.backup);
        if (!done)
          problems.push_back(std::string(RegistryRootName(record.root)) + "\\" + record.path + " " +
                             record.backup);
        break;
      }
      case Kind::Registration: {
        InstanceGuid guid;
        if (services.gameExplorer && ParseGuid(record.backup, guid) &&
            !services.gameExplorer->Remove(record.path, guid))
          problems.push_back("Game Explorer " + record.backup);
        break;
      }
    }
  }
  return problems;
}

void RollbackJournal::DeleteBackups(const RecordLog& records, const std::string& destination,
                                    const JournalServices& services,
                                    std::vector<std::string>* problems) {
  const Area area(destination, services);
  // Only moved files have backups, and they are kept whole.
  for (const Record& record : records.Whole()) {
    if (record.kind != Kind::Moved || !FileOps::PathExists(record.backup)) continue;
    if (area.ReachedThroughLink(record.path)) {
      if (problems) problems->push_back(record.path);
      continue;
    }
    if (!FileOps::PathExists(record.path) && !FileOps::IsLink(record.path)) {
      // The new file is not there: the backup is the only copy, so it goes
      // back rather than away.
      if (!FileOps::RenamePath(record.backup, record.path, false) && problems)
        problems->push_back(record.path);
      continue;
    }
    FileOps::MakeWritable(record.backup);
    FileOps::RemoveFile(record.backup);
    CrashPoint("backup");
  }
}

std::vector<std::string> RollbackJournal::RollBack(const JournalServices& services) {
  std::vector<std::string> problems = Undo(records_, destination_, services);
  records_.Clear();
  Close();
  if (!path_.empty()) FileOps::RemoveFile(path_);
  active_ = false;
  return problems;
}

bool RollbackJournal::Commit(const JournalServices& services) {
  if (!active_) return true;
  // Recorded on the disk before the first backup goes: from here on the
  // next start finishes this run instead of undoing it.
  Write(kComplete, Durability::SyncedNow);
  if (failed_) {
    GAppFrame()->ErrorF(
        "Cannot record the end of the installation in %s; the replaced files are kept",
        path_.c_str());
    return false;
  }
  CrashPoint("complete");
  DeleteBackups(records_, destination_, services, nullptr);
  records_.Clear();
  Close();
  if (!path_.empty()) FileOps::RemoveFile(path_);
  active_ = false;
  return true;
}

RollbackJournal::Recovery RollbackJournal::Recover(const std::string& path,
                                                   const std::string& product,
                                                   const JournalServices& services,
                                                   std::vector<std::string>& problems) {
  std::string text;
  if (FileOps::IsLink(path)) {
    GAppFrame()->ErrorF("The journal %s is a link; it is left alone", path.c_str());
    return Recovery::Refused;
  }
  if (!FileOps::ReadWholeFile(path, text)) return Recovery::None;
  RecordLog records;
  std::string destination, journalProduct;
  bool complete = false, headerSeen = false;
  // Reads the destination as the records set it.
  const Area area(destination, services);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line cut by the crash: its change never began.
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!headerSeen) {
      if (line != kHeader) break;
      headerSeen = true;
      continue;
    }
    const std::vector<std::string> f = SplitEscapedFields(line);
    const std::string& kind = f[0];
    if (kind == kProduct && f.size() == 2) {
      journalProduct = f[1];
    } else if (kind == kDestination && f.size() == 2) {
      destination = PlausibleDestination(f[1]) ? f[1] : std::string();
    } else if (kind == kComplete) {
      complete = true;
    } else if (destination.empty()) {
      continue;  // nothing may be acted on before the destination is known
    } else if (kind == kCreated && f.size() == 2 && area.HoldsFile(f[1])) {
      records.Add({Kind::File, f[1], std::string()});
    } else if (kind == kFolder && f.size() == 2 && area.HoldsFolder(f[1])) {
      records.Add({Kind::Folder, f[1], std::string()});
    } else if (kind == kMoved && f.size() == 3) {
      // A backup lies beside its original under the name MoveAside gives it.
      if (area.HoldsFile(f[1]) && Folder(f[2]) == Folder(f[1]) &&
          StartsWithNoCase(f[2], f[1] + kBackupSuffix))
        records.Add({Kind::Moved, f[1], f[2]});
    } else if (kind == kKey && f.size() == 3) {
      Record record{Kind::Key, f[2], std::string()};
      if (ParseRoot(f[1], record.root) && !f[2].empty()) records.Add(record);
    } else if (kind == kValue && (f.size() == 5 || f.size() == 6)) {
      Record record{Kind::Value, f[2], f[3]};
      if (!ParseRoot(f[1], record.root) || f[2].empty()) continue;
      if (f.size() == 6) {
        record.hadValue = true;
        record.old.type = static_cast<uint32_t>(std::strtoul(f[4].c_str(), nullptr, 10));
        if (!FromHex(f[5], record.old.bytes)) continue;
      } else if (f[4] != kNoValue) {
        continue;
      }
      records.Add(record);
    } else if (kind == kRegistered && f.size() == 3 && IsInside(f[2], destination)) {
      // The library is loaded to remove the registration: only the one
      // the run installed into its destination.
      records.Add({Kind::Registration, f[2], f[1]});
    }
  }
  if (!headerSeen || journalProduct.empty() || !EqualsNoCase(journalProduct, product)) {
    // Not this product's: another installer's to deal with, or damage.
    GAppFrame()->ErrorF("The journal %s is not one of %s; it is left alone", path.c_str(),
                        product.c_str());
    return Recovery::Refused;
  }
  if (complete) {
    DeleteBackups(records, destination, services, &problems);
  } else {
    const std::vector<std::string> left = Undo(records, destination, services);
    problems.insert(problems.end(), left.begin(), left.end());
  }
  FileOps::RemoveFile(path);
  return complete ? Recovery::Finished : Recovery::Undone;
}
