#pragma once
// The lock and the wake-up that the copy's threads share. On Windows they are
// the system's slim lock and condition variable, which wait inside the
// process; the thread library's mutex and condition variable wait on kernel
// events and semaphores, and under Wine every such wait and wake is a round
// trip to the server, several per installed file. Elsewhere they are the
// standard library's own. Both work with std::lock_guard and
// std::unique_lock.

#include <chrono>
#include <condition_variable>
#include <mutex>

#ifdef _WIN32

class SyncMutex {
 public:
  SyncMutex() = default;
  SyncMutex(const SyncMutex&) = delete;
  SyncMutex& operator=(const SyncMutex&) = delete;
  void lock();
  bool try_lock();
  void unlock();

 private:
  friend class SyncCondition;
  void* slim_ = nullptr;  // the system's lock: one pointer, all zero when free
};

class SyncCondition {
 public:
  SyncCondition() = default;
  SyncCondition(const SyncCondition&) = delete;
  SyncCondition& operator=(const SyncCondition&) = delete;
  void notify_one();
  void notify_all();
  // Releases the lock while it waits; may wake without a notification.
  void wait(std::unique_lock<SyncMutex>& lock);
  template <class Predicate>
  void wait(std::unique_lock<SyncMutex>& lock, Predicate ready) {
    while (!ready()) wait(lock);
  }
  // False when the time ran out before ready() held.
  template <class Rep, class Period, class Predicate>
  bool wait_for(std::unique_lock<SyncMutex>& lock, const std::chrono::duration<Rep, Period>& limit,
                Predicate ready) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return ready();
      WaitMilliseconds(lock, left.count() > kLongestWait
                                 ? kLongestWait
                                 : static_cast<unsigned long>(left.count()));
    }
    return true;
  }

 private:
  static constexpr unsigned long kLongestWait = 60000;  // a longer limit waits in turns
  void WaitMilliseconds(std::unique_lock<SyncMutex>& lock, unsigned long milliseconds);
  void* condition_ = nullptr;  // the system's condition variable: one pointer
};

#else

using SyncMutex = std::mutex;
using SyncCondition = std::condition_variable;

#endif
