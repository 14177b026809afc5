#include "Setup/CopyScheduler.h"

#include <system_error>

#include "Setup/CrashPoints.h"
#include "Setup/TextHelpers.h"

// A worker's view of the shared fields for one file: each report holds the
// lock only while it updates them. A file stops after its chunk when a stop
// is asked or when a file before it in the queue has failed, so the error
// shown is that of the first failing file, as if they were copied in turn.
class CopyScheduler::Report : public ICopyReport {
 public:
  Report(CopyScheduler& scheduler, int64_t sequence) : s_(scheduler), sequence_(sequence) {}
  bool Advance(int64_t n) override {
    CrashPoint("chunk");
    HoldPoint("chunk", [this] { return StopRequested(); });
    std::lock_guard<SyncMutex> lock(s_.lock_);
    s_.bytesDone_ += n;
    return Stops();
  }
  bool StopRequested() override {
    std::lock_guard<SyncMutex> lock(s_.lock_);
    return Stops();
  }
  void Fail(const std::string& text, const std::string& path) override {
    std::string message = text;
    ReplaceAll(message, "%1", path);
    std::lock_guard<SyncMutex> lock(s_.lock_);
    if (sequence_ >= s_.failedSequence_) return;
    s_.failedSequence_ = sequence_;
    s_.error_ = message;
  }

 private:
  bool Stops() const { return s_.stopRequested_ || s_.failedSequence_ < sequence_; }
  CopyScheduler& s_;
  const int64_t sequence_;
};

CopyScheduler::Progress CopyScheduler::ReadProgress() const {
  std::lock_guard<SyncMutex> lock(lock_);
  return {bytesDone_, sourceName_, destinationName_};
}

int64_t CopyScheduler::BytesDone() const {
  std::lock_guard<SyncMutex> lock(lock_);
  return bytesDone_;
}

void CopyScheduler::ResetBytes() {
  std::lock_guard<SyncMutex> lock(lock_);
  bytesDone_ = 0;
}

int32_t CopyScheduler::FilesInHand() const {
  std::lock_guard<SyncMutex> lock(lock_);
  return inHand_;
}

bool CopyScheduler::SettleBeforeNextFile() {
  std::lock_guard<SyncMutex> lock(lock_);
  if (inHand_ != 0) return false;
  stopRequested_ = false;
  if (failedSequence_ != kNoFailure && !errorTaken_) return true;
  failedSequence_ = kNoFailure;
  error_.clear();
  errorTaken_ = false;
  return false;
}

bool CopyScheduler::Hand(CopyJob job) {
  if (!StartWorkers()) return false;
  {
    std::lock_guard<SyncMutex> lock(lock_);
    handedCopies_.push_back({std::move(job), sequence_++});
    ++inHand_;
  }
  handed_.notify_one();
  ++filesStarted_;
  return true;
}

bool CopyScheduler::MustWaitLocked(bool nextCanOverlap) const {
  if (inHand_ == 0) return false;
  return inHand_ >= kFilesInHand || failedSequence_ != kNoFailure || stopRequested_ ||
         !nextCanOverlap;
}

bool CopyScheduler::MustWait(bool nextCanOverlap) const {
  std::lock_guard<SyncMutex> lock(lock_);
  return MustWaitLocked(nextCanOverlap);
}

void CopyScheduler::WaitUntilReady(bool nextCanOverlap) {
  std::unique_lock<SyncMutex> lock(lock_);
  if (!MustWaitLocked(nextCanOverlap)) return;
  idle_.wait(lock, [&] { return !MustWaitLocked(nextCanOverlap) && inHand_ <= kFilesInHand / 2; });
}

std::string CopyScheduler::WaitForFilesInHand() {
  std::unique_lock<SyncMutex> lock(lock_);
  idle_.wait(lock, [this] { return inHand_ == 0; });
  if (!error_.empty()) errorTaken_ = true;
  return error_;
}

bool CopyScheduler::WaitForIdle(std::chrono::milliseconds limit) {
  std::unique_lock<SyncMutex> lock(lock_);
  return idle_.wait_for(lock, limit, [this] { return inHand_ == 0; });
}

bool CopyScheduler::TakeError(std::string& text) {
  std::lock_guard<SyncMutex> lock(lock_);
  if (inHand_ != 0) return false;
  // Left in place: SettleBeforeNextFile clears it when the next file starts.
  text = error_;
  errorTaken_ = !text.empty();
  return errorTaken_;
}

void CopyScheduler::RequestStop() {
  std::lock_guard<SyncMutex> lock(lock_);
  if (inHand_ > 0) stopRequested_ = true;
}

void CopyScheduler::Stop() {
  {
    std::lock_guard<SyncMutex> lock(lock_);
    if (inHand_ > 0) stopRequested_ = true;
    quit_ = true;
  }
  handed_.notify_all();
  // Joins running workers without a time limit, or releases finished ones.
  for (auto& worker : workers_)
    if (worker.joinable()) worker.join();
  std::lock_guard<SyncMutex> lock(lock_);
  quit_ = false;
  workersRunning_ = false;
}

bool CopyScheduler::StartWorkers() {
  if (workersRunning_) return true;
  try {
    for (auto& worker : workers_) worker = std::thread(&CopyScheduler::WorkerLoop, this);
  } catch (const std::system_error&) {
    Stop();
    return false;
  }
  workersRunning_ = true;
  return true;
}

void CopyScheduler::WorkerLoop() {
  CopyEngine::WorkerScope scope;
  for (;;) {
    HandedCopy copy;
    {
      std::unique_lock<SyncMutex> lock(lock_);
      handed_.wait(lock, [this] { return quit_ || !handedCopies_.empty(); });
      if (handedCopies_.empty()) return;
      copy = std::move(handedCopies_.front());
      handedCopies_.pop_front();
    }
    Run(copy);
    bool tell;
    {
      std::lock_guard<SyncMutex> lock(lock_);
      --inHand_;
      // Whoever waits for the workers waits until half the files in hand
      // are done, or all of them (see WaitUntilReady): a wake-up for each
      // file would only send it back to sleep, and under Wine each one is a
      // trip to the server.
      tell = inHand_ == kFilesInHand / 2 || inHand_ == 0;
    }
    if (!tell) continue;
    idle_.notify_all();
    if (IWorkerListener* listener = listener_.load()) listener->WorkerFinished();
  }
}

void CopyScheduler::Run(const HandedCopy& copy) {
  {
    std::lock_guard<SyncMutex> lock(lock_);
    // A file after a failed one, or after a stop, is not begun.
    if (stopRequested_ || failedSequence_ < copy.sequence) return;
    // The page names the file being copied (of two, the one begun last),
    // not one that waits its turn.
    destinationName_ = copy.job.destination;
    sourceName_ = copy.job.shownSource.empty() ? copy.job.source : copy.job.shownSource;
  }
  Report report(*this, copy.sequence);
  copier_->CopyFile(copy.job, report);
}
