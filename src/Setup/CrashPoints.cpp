/*
 * Keeps each test hook in a process-wide atomic that stays null until its setter stores one. A
 * point loads its hook once and calls it only when one is set, so it does nothing when no hook is
 * set.
 */
#include "Setup/CrashPoints.h"

#include <atomic>

namespace {
std::atomic<CrashPointHook> gHook{nullptr};
std::atomic<void (*)()> gTerminateAction{nullptr};
std::atomic<HoldPointHook> gHoldHook{nullptr};
}  // namespace

void SetHoldPointHook(HoldPointHook hook) { gHoldHook = hook; }

HoldPointHook CurrentHoldPointHook() { return gHoldHook.load(std::memory_order_relaxed); }

void SetCrashPointHook(CrashPointHook hook) { gHook = hook; }

void CrashPoint(const char* name) {
  if (CrashPointHook hook = gHook.load(std::memory_order_relaxed)) hook(name);
}

void SetTerminateAction(void (*action)()) { gTerminateAction = action; }

// The action is loaded once into a local, so a concurrent reset cannot clear it between the null
// check and the call.
bool RunTerminateAction() {
  void (*action)() = gTerminateAction.load();
  if (!action) return false;
  action();
  return true;
}
