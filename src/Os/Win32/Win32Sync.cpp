// The system's slim lock and condition variable behind SyncMutex and
// SyncCondition (Os/Sync.h). Both are a single pointer that starts as zero,
// which the classes hold without including the system's headers.
#include "Os/Sync.h"

#include <windows.h>

static_assert(sizeof(SRWLOCK) == sizeof(void*), "the slim lock is one pointer");
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*), "the condition variable is one pointer");

namespace {

PSRWLOCK Slim(void** slot) { return reinterpret_cast<PSRWLOCK>(slot); }
PCONDITION_VARIABLE Condition(void** slot) { return reinterpret_cast<PCONDITION_VARIABLE>(slot); }

}  // namespace

void SyncMutex::lock() { AcquireSRWLockExclusive(Slim(&slim_)); }

bool SyncMutex::try_lock() { return TryAcquireSRWLockExclusive(Slim(&slim_)) != 0; }

void SyncMutex::unlock() { ReleaseSRWLockExclusive(Slim(&slim_)); }

void SyncCondition::notify_one() { WakeConditionVariable(Condition(&condition_)); }

void SyncCondition::notify_all() { WakeAllConditionVariable(Condition(&condition_)); }

void SyncCondition::wait(std::unique_lock<SyncMutex>& lock) { WaitMilliseconds(lock, INFINITE); }

void SyncCondition::WaitMilliseconds(std::unique_lock<SyncMutex>& lock,
                                     unsigned long milliseconds) {
  SleepConditionVariableSRW(Condition(&condition_), Slim(&lock.mutex()->slim_), milliseconds, 0);
}
