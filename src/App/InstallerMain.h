#pragma once
#include <string>
#include <vector>

// Wires the platform's services and runs the installation; returns the
// process exit status.
int RunInstaller(const std::vector<std::string>& arguments);
