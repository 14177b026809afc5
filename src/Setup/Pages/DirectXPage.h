#pragma once
// The DirectX page's version line.
#include <string>

class CSetupObject;

// The installed DirectX version as the page shows it: "not found" without
// one, "3" for anything older than 4, "major.minor" for 4, and all four
// parts above 4.
std::string DirectXVersionText(const CSetupObject& setup);
