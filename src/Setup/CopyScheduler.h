#pragma once
// The copy workers and what they share with the steps: files are handed over
// on the user-interface thread and copied by kWorkers threads that live for
// the whole copy, so that while one file is written the next is unpacked and
// no file pays for starting a thread. Up to kFilesInHand files are handed
// over ahead, so that neither side waits on the other for each small file.
// Everything the two sides share is behind this class's lock; pages, the
// unattended loop and tests see it only through the functions below.

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>

#include "Os/Sync.h"
#include "Setup/CopyEngine.h"

// Told on a worker's thread when half the files in hand are done and when
// all are, so that a page waiting for the workers can hand over more at once.
// Must outlive every worker it was handed to.
class IWorkerListener {
 public:
  virtual ~IWorkerListener() = default;
  virtual void WorkerFinished() = 0;
};

// Copies one handed-over file on a worker's thread, telling the report its
// bytes, a failure, and asking it whether to stop.
class IFileCopier {
 public:
  virtual ~IFileCopier() = default;
  virtual void CopyFile(const CopyJob& job, ICopyReport& report) = 0;
};

class CopyScheduler {
 public:
  static constexpr int32_t kWorkers = 2;
  static constexpr int32_t kFilesInHand = 8;

  // copier: does the copying of each file; not owned, outlives the workers.
  explicit CopyScheduler(IFileCopier& copier) : copier_(&copier) {}
  ~CopyScheduler() { Stop(); }
  CopyScheduler(const CopyScheduler&) = delete;
  CopyScheduler& operator=(const CopyScheduler&) = delete;

  // What the copy page shows, read under the lock in one go. The names are
  // those of the file begun last.
  struct Progress {
    int64_t bytesDone = 0;
    std::string sourceName;
    std::string destinationName;
  };
  Progress ReadProgress() const;
  int64_t BytesDone() const;
  // Files handed to a worker in this run (for the run summary).
  int32_t FilesStarted() const { return filesStarted_; }
  // A new copy begins: the bar starts from nothing.
  void ResetBytes();

  // Files handed over and not yet done.
  int32_t FilesInHand() const;
  bool HasRoom() const { return FilesInHand() < kFilesInHand; }
  // Before another file is prepared: a stop or a failure belongs to the
  // files in hand, and with none it is over once the failure was reported.
  // True when a file failed after the step last looked and its failure is
  // still to be reported (see WaitForFilesInHand).
  bool SettleBeforeNextFile();
  // Hands a prepared file to the workers, starting them if they do not run;
  // false when they cannot be started.
  bool Hand(CopyJob job);

  // True while the copy step has to wait: the files in hand must end first
  // (all slots taken, a file failed, a stop was asked, or the next file
  // cannot overlap them: nextCanOverlap false).
  bool MustWait(bool nextCanOverlap) const;
  // Waits (unattended runs) until the copy step can go on: not at all when
  // there is room, else until half the files in hand are done, not one file
  // per wake-up.
  void WaitUntilReady(bool nextCanOverlap);
  // Waits for every file in hand; the first failure's text, marked as
  // reported, or "" when none failed.
  std::string WaitForFilesInHand();
  // Waits at most limit for every file in hand; false when they are not
  // done by then (tests).
  bool WaitForIdle(std::chrono::milliseconds limit);
  // The first failure once no file is in hand; false while files are in
  // hand or none failed. The text stays until the next file starts.
  bool TakeError(std::string& text);

  // Asks the workers to stop after their chunk, without waiting (any thread).
  void RequestStop();
  // Stops and joins the workers (a file being copied stops after its chunk).
  void Stop();
  bool WorkersRunning() const { return workersRunning_; }

  // Puts another copier in the package's place (tests, at the seam); only
  // while no worker runs.
  void UseCopier(IFileCopier& copier) { copier_ = &copier; }

  // Told as files are done; nullptr: no one.
  void SetListener(IWorkerListener* listener) { listener_.store(listener); }

 private:
  // A file handed to the workers; sequence is its place in the queue.
  struct HandedCopy {
    CopyJob job;
    int64_t sequence = 0;
  };
  class Report;
  static constexpr int64_t kNoFailure = INT64_MAX;

  bool MustWaitLocked(bool nextCanOverlap) const;
  bool StartWorkers();
  void WorkerLoop();
  void Run(const HandedCopy& copy);

  IFileCopier* copier_;
  std::atomic<IWorkerListener*> listener_{nullptr};
  // Guards every field below but the thread handles, workersRunning_ and
  // filesStarted_ (user-interface thread).
  mutable SyncMutex lock_;
  SyncCondition idle_;    // signalled as files are done
  SyncCondition handed_;  // a file was handed over, or quit
  std::deque<HandedCopy> handedCopies_;
  int32_t inHand_ = 0;
  bool stopRequested_ = false;
  bool quit_ = false;
  int64_t bytesDone_ = 0;
  std::string sourceName_;
  std::string destinationName_;
  int64_t failedSequence_ = kNoFailure;  // the first failed file
  std::string error_;                    // its text
  bool errorTaken_ = false;              // its error was reported
  std::thread workers_[kWorkers];
  bool workersRunning_ = false;
  int64_t sequence_ = 0;
  int32_t filesStarted_ = 0;
};
