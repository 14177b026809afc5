#pragma once
// The crash points of a test build, armed from the environment:
// GS_TEST_CRASH_AT=NAME:N ends the process with status 137 the Nth time the
// point NAME is passed; GS_TEST_TERM_AT=NAME:N has the process told to end
// there instead, as the system would tell it (natively SIGTERM, as `kill`
// sends it; on Windows the end of the session). Linked only into the test
// builds of the installer ("setup-testhooks"), never into a shipping one.
void ArmCrashPointsFromEnvironment();
