#pragma once
// Small text helpers of the installer: path endings, splitting at ":". The
// case-blind comparisons shared with the tools are in Strings/TextUtil.h,
// the ".gz" naming in Package/PackageLayout.h.
#include <string>

#include "Package/PackageLayout.h"
#include "Strings/TextUtil.h"

using PackageLayout::HasGzExtension;
using PackageLayout::StripGzExtension;

// Appends "\" unless the path ends in "\" or "/".
std::string SetWithTrailingSlash(const std::string& path);
// Removes one final "\" or "/"; strings of fewer than 4 characters (drive
// roots such as "C:\") stay as they are.
std::string SetWithoutTrailingSlash(const std::string& path);
// Splits at the first ":"; false, and the outputs untouched, without one.
bool SplitPair(const std::string& text, std::string& left, std::string& right);
