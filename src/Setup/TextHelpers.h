#pragma once
// Small text helpers of the installer: path endings, splitting at ":",
// comparisons that ignore ASCII case.
#include <string>

// Appends "\" unless the path ends in "\" or "/".
std::string SetWithTrailingSlash(const std::string& path);
// Removes one final "\" or "/"; strings of fewer than 4 characters (drive
// roots such as "C:\") stay as they are.
std::string SetWithoutTrailingSlash(const std::string& path);
// Splits at the first ":"; false, and the outputs untouched, without one.
bool SplitPair(const std::string& text, std::string& left, std::string& right);
bool EqualsNoCase(const std::string& a, const std::string& b);
// The name without a final ".gz" (any case); only the last extension counts.
std::string StripGzExtension(const std::string& name);
