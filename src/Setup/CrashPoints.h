#pragma once
// Named points at which a test can have the installer die at once, as a
// kill or a power loss would end it: no destructor, no roll-back, files left
// as they are. GS_TEST_CRASH_AT=NAME:N ends the process with status 137 the
// Nth time the point NAME is passed; GS_TEST_TERM_AT=NAME:N has the process
// told to end there instead, as the system would tell it (natively SIGTERM,
// as `kill` sends it; on Windows the end of the session, through the action
// the program sets). Without the variables a point costs two comparisons.
void CrashPoint(const char* name);

// What GS_TEST_TERM_AT does on a platform without signals.
void SetTerminateAction(void (*action)());
