#pragma once
// The system-wide name of a run lock: a fixed prefix and a 64-bit hash of the
// lock's name with ASCII case folded, so that any path makes a valid name.
#include <string>

std::string RunLockKey(const std::string& name);
