#pragma once
// A copier at the scheduler's seam whose files wait at a gate the test opens:
// a worker that is busy, reports bytes or fails exactly when the test says,
// with no file large enough to "last".
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "Setup/CopyScheduler.h"

class GatedCopier : public IFileCopier {
 public:
  // Each file reports these bytes before it waits at the gate.
  int64_t bytesPerFile = 0;

  void CopyFile(const CopyJob& job, ICopyReport& report) override {
    if (bytesPerFile) report.Advance(bytesPerFile);
    std::unique_lock<std::mutex> lock(mutex_);
    ++entered_;
    changed_.notify_all();
    bool released = false;
    for (;;) {
      if (pending_ != 0) {
        const int64_t n = pending_;
        pending_ = 0;
        lock.unlock();
        report.Advance(n);
        lock.lock();
        ++advanced_;
        changed_.notify_all();
        continue;
      }
      if (open_ || releases_ > 0) {
        released = true;
        if (!open_) --releases_;
        break;
      }
      // A stop is asked under the scheduler's lock, which tells no one
      // here: it is looked at between short waits.
      if (report.StopRequested()) break;
      changed_.wait_for(lock, std::chrono::milliseconds(2));
    }
    if (!released) ++stopped_;
    if (released && !failure_.empty()) report.Fail(failure_, job.destination);
    ++finished_;
    changed_.notify_all();
  }

  // Lets every waiting and later file end; failure: the text each reports
  // (with "%1" its destination), "" for none.
  void Open(const std::string& failure = std::string()) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    failure_ = failure;
    changed_.notify_all();
  }
  // Lets one waiting file end without a failure and waits (bounded) until it has.
  bool ReleaseOne(std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mutex_);
    const int target = finished_ + 1;
    ++releases_;
    changed_.notify_all();
    return changed_.wait_for(lock, limit, [&] { return finished_ >= target; });
  }
  // A waiting file reports n more bytes; waits (bounded) until it has.
  bool Advance(int64_t n, std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mutex_);
    const int target = advanced_ + 1;
    pending_ = n;
    changed_.notify_all();
    return changed_.wait_for(lock, limit, [&] { return advanced_ >= target; });
  }
  // Waits at most limit until count files have reached the gate.
  bool WaitEntered(int count, std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return entered_ >= count; });
  }
  int Entered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entered_;
  }
  int Stopped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
  }
  int Finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int releases_ = 0;
  int64_t pending_ = 0;
  std::string failure_;
  int entered_ = 0;
  int advanced_ = 0;
  int stopped_ = 0;
  int finished_ = 0;
};

// A job the gate can hold: only its names matter.
inline CopyJob GatedJob(const std::string& source, const std::string& destination) {
  CopyJob job;
  job.source = source;
  job.destination = destination;
  return job;
}
