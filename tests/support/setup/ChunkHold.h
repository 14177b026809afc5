#pragma once
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "Setup/CrashPoints.h"
#include "Setup/SetupObject.h"

// Holds a copy worker at a chunk for as long as the run is where the test
// wants it, or until the run asks the workers to stop: a cancel then surely
// meets a file in the middle, however the threads are scheduled. `where` is
// asked on the worker's thread, so only of what the scheduler shares (never
// of the queue, which the steps' thread owns); the setup is the one the
// wizard runs.
class ChunkHold {
 public:
  explicit ChunkHold(std::chrono::seconds bound = std::chrono::seconds(60)) {
    std::lock_guard<std::mutex> lock(mutex_);
    bound_ = bound;
    SetHoldPointHook(&Hook);
  }
  ~ChunkHold() {
    SetHoldPointHook(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    setup_ = nullptr;
    where_ = nullptr;
    held_ = 0;
    ranOut_ = 0;
  }
  void Watch(CSetupObject& setup, std::function<bool(const CSetupObject&)> where) {
    std::lock_guard<std::mutex> lock(mutex_);
    setup_ = &setup;
    where_ = std::move(where);
  }
  int Held() {  // holds begun
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  int RanOut() {  // holds ended by their bound, not by the run
    std::lock_guard<std::mutex> lock(mutex_);
    return ranOut_;
  }

 private:
  static bool Holds() {
    std::lock_guard<std::mutex> lock(mutex_);
    // After a hold ran out the test has failed; the rest of the run goes free.
    if (!setup_ || ranOut_ > 0) return false;
    return where_(*setup_);
  }
  static void Hook(const char* name, const std::function<bool()>& stopping) {
    if (std::strcmp(name, "chunk") != 0 || !Holds()) return;
    std::chrono::steady_clock::time_point end;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++held_;
      end = std::chrono::steady_clock::now() + bound_;
    }
    // Bounded: a run that never lets go fails the test's checks instead of hanging it.
    while (!stopping() && Holds()) {
      if (std::chrono::steady_clock::now() >= end) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++ranOut_;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  static inline std::mutex mutex_;
  static inline CSetupObject* setup_ = nullptr;
  static inline std::function<bool(const CSetupObject&)> where_;
  static inline std::chrono::seconds bound_{60};
  static inline int held_ = 0;
  static inline int ranOut_ = 0;
};
