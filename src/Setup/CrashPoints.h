#pragma once
#include <functional>
#include <utility>

// Named points at which a test build of the installer can die at once, as a
// kill or a power loss would end it: no destructor, no roll-back, files left
// as they are. A shipping build has no hook set, so a point does nothing and
// nothing from outside can make the installer stop half-way.
void CrashPoint(const char* name);

// What a point does; set once at start by a test build (see
// Setup/TestHooks), never by a shipping one.
using CrashPointHook = void (*)(const char* name);
void SetCrashPointHook(CrashPointHook hook);

// How the process is told to end as the system would tell it, for a hook
// that asks for that: on Windows the end of the session, through the action
// the program sets; natively nothing is set and the hook signals itself.
void SetTerminateAction(void (*action)());
// Runs that action; false when none is set.
bool RunTerminateAction();

// Named points at which a test build can hold a copy worker still, so that a
// test acts while the copy is surely under way (a cancel in the middle of a
// file) instead of betting on a large file outlasting it. `stopping` tells
// whether the run has asked the worker to stop: a hold ends then at the
// latest. A shipping build has no hook set and passes straight through.
using HoldPointHook = void (*)(const char* name, const std::function<bool()>& stopping);
void SetHoldPointHook(HoldPointHook hook);
HoldPointHook CurrentHoldPointHook();
template <typename Stopping>
void HoldPoint(const char* name, Stopping&& stopping) {
  if (HoldPointHook hook = CurrentHoldPointHook()) hook(name, std::forward<Stopping>(stopping));
}
