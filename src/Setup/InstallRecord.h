#pragma once
// What this run changes, recorded: the installation logs for the product's
// uninstaller, the journal from which a failure, a cancel or the next start
// after a kill undoes the run, the destination's folders as they are made,
// and the run locks that keep two installers apart.

#include <string>

#include "Platform/SystemServices.h"
#include "Setup/CopyPreparation.h"
#include "Setup/RollbackJournal.h"
#include "Setup/RunContext.h"
#include "Setup/RunMessages.h"
#include "Setup/SetupModel.h"

class InstallRecord {
 public:
  // model: its logs receive the entries, its installation folder is the
  // journal's. None is owned.
  InstallRecord(const SetupServices& services, const RunContext& run, SetupModel& model,
                IRunMessages& messages);
  InstallRecord(const InstallRecord&) = delete;
  InstallRecord& operator=(const InstallRecord&) = delete;

  // The logs still open after the script's last line (U lines not closed).
  StringList logStack;

  // --- installation logs ---
  // Records an undo entry ("F", "D", "K", "C" or "G" and the path) in the log
  // of that name, once.
  void AddLogEntry(const std::string& logName, char type, const std::string& path);
  // False after it has shown why a log could not be written.
  bool WriteLogs();

  // --- the destination's folders ---
  // Creates the missing directories of a path and records every level of it
  // as a D entry of the log. Each level below checkedBelow (by default the
  // folder that holds the installation folder) must be a folder, not a link:
  // at a link it stops, false, with the link's path in LinkFound().
  bool CreatePath(const std::string& logName, const std::string& path, bool dropFileName,
                  const std::string& checkedBelow = std::string());
  const std::string& LinkFound() const { return folders_.LinkFound(); }
  // The folders made or seen and the names in hand, as the copy step knows them.
  CopyPreparation& Folders() { return folders_; }
  const CopyPreparation& Folders() const { return folders_; }

  // --- the journal and the roll-back ---
  RollbackJournal& Journal() { return journal_; }
  // Begins the journal at the run's first change, once no other run
  // installs into the same folder; false after a message when one does.
  bool BeginJournal();
  // Undoes what this run changed; a second call does nothing.
  void Rollback();
  // The run has succeeded: what it replaced is no longer needed.
  void Commit() { journal_.Commit(JournalContext()); }
  // Where the journal of an installation of this product lies.
  std::string JournalPath() const;
  // Undoes a run of this product that was killed, as its journal tells,
  // and says so; nothing when there is no journal.
  void RecoverKilledRun();
  // Undoes one log entry as the product's uninstaller would.
  void UndoEntry(const std::string& entry);

  // Takes the run lock of that name; false after a message naming what
  // another installer is doing when it holds it.
  bool HoldRunLock(const std::string& name, const std::string& what);

 private:
  // What undoing the journal may touch besides files.
  JournalServices JournalContext() const;
  // Tells once that the journal cannot be written; false.
  bool ReportJournalFailure();

  SetupServices services_;
  const RunContext& run_;
  SetupModel& model_;
  IRunMessages& messages_;
  RollbackJournal journal_;
  CopyPreparation folders_{journal_};
  bool journalFailureShown_ = false;
  bool rolledBack_ = false;
};
