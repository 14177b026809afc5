#pragma once
// The uninstaller's work on one installation log: which entries it acts on
// (see LogScope.h for the rules), then undoing them newest first, with what
// could not be removed collected for the player.
#include <string>
#include <vector>

#include "Os/FileOps.h"
#include "Package/InstallLogFormat.h"
#include "Platform/SystemServices.h"
#include "Undo/UndoEntry.h"

struct UninstallScope {
  std::string installFolder;                 // the folder the log describes
  std::vector<std::string> shortcutFolders;  // Start-menu and desktop folders
  // Folders left because they are not empty are told only within this one
  // (an add-on's log also names the product's folders, which stay).
  std::string ownFolder;
  // Reads where a shortcut points; without it only the shortcuts inside the
  // product's own group folder go.
  IShellLinks* links = nullptr;
  // The uninstaller's own file as the player started it: an uninstall entry
  // that starts it is the product's.
  std::string uninstaller;
};

struct PlannedEntry {
  InstallLogFormat::Entry entry;
  enum class Action { Undo, Skip, Refuse } action = Action::Refuse;
  std::string reason;  // why it is refused
  // Keys the installer created on the way to this one, removed after it when
  // they are left empty (no subkeys, no values).
  std::vector<std::string> emptyParents;
  // A file or folder is removed from base down through parts, none of them
  // a link (base itself may be one when baseMayBeLink: a system folder).
  std::string base;
  std::vector<std::string> parts;
  bool baseMayBeLink = false;
  // What shows the product in the list of installed programs (its uninstall
  // entry, its product key): removed only once every file is gone, so that
  // the player can start the uninstaller again until then.
  bool last = false;
};

// Decides for each entry, before anything is changed (whether a file type's
// keys are the product's is read from the keys themselves).
std::vector<PlannedEntry> PlanUninstall(const std::vector<InstallLogFormat::Entry>& entries,
                                        const UninstallScope& scope, IRegistry& registry);

// One thing the uninstaller did not remove.
struct UninstallProblem {
  enum class Kind {
    Refused,         // the entry lies outside what the product may remove
    Failed,          // removing it failed
    InUse,           // a file another program holds open
    AccessDenied,    // a file this user may not delete
    FolderLeft,      // a folder of the product that holds files it did not install
    KeyLeft,         // a key that holds keys of other programs
    ThroughLink,     // its folder, or one on the way, became a link
    UnreadableLine,  // a line of the log that is no entry
  } kind;
  std::string what;    // the path, key or line
  std::string detail;  // for the diagnostic output
};

class UninstallRun {
 public:
  UninstallRun(std::vector<PlannedEntry> plan, const UninstallScope& scope, IRegistry& registry,
               IGameExplorer& gameExplorer);

  // F entries of this file are left for FinishKeptFiles (the log itself, the
  // running uninstaller's own file).
  void KeepForLast(const std::string& file);

  size_t Total() const { return plan_.size(); }
  size_t Position() const { return next_; }
  // Undoes the next entry, newest first; false once all are done.
  bool Next();
  // The entry Next handled last.
  const InstallLogFormat::Entry& Current() const { return plan_[plan_.size() - next_].entry; }

  // True while a file or folder the log names could not be removed (held
  // open by a program, access denied).
  bool FilesLeft() const;
  // Tries those again, then the folders that held them.
  void RetryFailed();

  // Once every file is gone: removes the entries kept for last (the
  // uninstall entry, the product key), deletes the files kept for last but
  // those still held (a program whose process has not ended yet), then tries
  // the folders again (those that held them are empty now). While files are
  // left it does nothing: the entry, the log and the uninstaller stay for
  // another run.
  void FinishKeptFiles(const std::vector<std::string>& stillHeld = {});

  // What was not removed, in the order met (plan refusals first).
  std::vector<UninstallProblem> Problems() const;
  // True when something the log names was refused or could not be removed
  // (folders and keys left because they hold what others put there are not
  // failures).
  bool Failed() const;

 private:
  void Undo(size_t index);
  void UndoAt(size_t index);

  std::vector<PlannedEntry> plan_;
  UninstallScope scope_;
  IRegistry& registry_;
  IGameExplorer& gameExplorer_;
  std::vector<std::string> keptFiles_;
  std::vector<UndoOutcome> outcomes_;
  std::vector<FileOps::RemoveFailure> failures_;  // why a file entry Failed
  size_t next_ = 0;
};
