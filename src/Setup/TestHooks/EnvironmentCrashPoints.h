#pragma once
// The crash points of a test build, armed from the environment:
// GS_TEST_CRASH_AT=NAME:N ends the process with status 137 the Nth time the
// point NAME is passed; GS_TEST_TERM_AT=NAME:N has the process told to end
// there instead, as the system would tell it (natively SIGTERM, as `kill`
// sends it; on Windows the end of the session). Linked only into the test
// builds of the installer ("setup-testhooks"), never into a shipping one.
// GS_TEST_HOLD_AT=NAME:N holds the copy worker at the Nth pass through the
// hold point NAME until the file GS_TEST_HOLD_RELEASE names appears, the run
// asks the worker to stop, or two minutes pass; once held it makes the file
// "<GS_TEST_HOLD_RELEASE>.held", for the test to wait on.
void ArmCrashPointsFromEnvironment();
