#include "Os/Sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

// The copy's workers and the window thread share one lock and two wake-ups:
// the lock must exclude, a notification must reach a waiting thread, and a
// wait with a limit must give up.

TEST(Sync, LockExcludesOtherThreads) {
  SyncMutex lock;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        std::lock_guard<SyncMutex> guard(lock);
        counter = counter + 1;
      }
    });
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(counter, 80000);
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

TEST(Sync, NotificationWakesAWaitingThread) {
  SyncMutex lock;
  SyncCondition handed;
  SyncCondition done;
  int stage = 0;
  std::thread worker([&] {
    std::unique_lock<SyncMutex> guard(lock);
    handed.wait(guard, [&] { return stage == 1; });
    stage = 2;
    guard.unlock();
    done.notify_all();
  });
  {
    std::lock_guard<SyncMutex> guard(lock);
    stage = 1;
  }
  handed.notify_one();
  std::unique_lock<SyncMutex> guard(lock);
  EXPECT_TRUE(done.wait_for(guard, std::chrono::seconds(30), [&] { return stage == 2; }));
  guard.unlock();
  worker.join();
}

TEST(Sync, WaitWithALimitGivesUp) {
  SyncMutex lock;
  SyncCondition never;
  std::unique_lock<SyncMutex> guard(lock);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(never.wait_for(guard, std::chrono::milliseconds(50), [] { return false; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
  EXPECT_TRUE(guard.owns_lock()) << "the lock is held again";
  EXPECT_TRUE(never.wait_for(guard, std::chrono::milliseconds(50), [] { return true; }));
}
