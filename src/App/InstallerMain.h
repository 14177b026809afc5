#pragma once
#include <string>
#include <vector>

class ISetupWindows;

// Wires the platform's services and runs the installation; returns the
// process exit status. playerWindows: the windows a player sees, used unless
// the run is unattended ("/S"); nullptr runs every page headless.
int RunInstaller(const std::vector<std::string>& arguments, ISetupWindows* playerWindows = nullptr);
