#pragma once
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
