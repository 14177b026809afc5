/*
 * Plain string helpers for path endings and for text pairs split at a colon.
 */
#include "Setup/TextHelpers.h"

#include "Strings/WindowsPath.h"

std::string SetWithTrailingSlash(const std::string& path) {
  if (!path.empty() && WindowsPath::IsSeparator(path.back())) return path;
  return path + "\\";
}

std::string SetWithoutTrailingSlash(const std::string& path) {
  // "C:\" (3 characters) stays as it is, while "C:\a\" becomes "C:\a".
  if (path.size() < 4) return path;
  if (WindowsPath::IsSeparator(path.back())) return path.substr(0, path.size() - 1);
  return path;
}

bool SplitPair(const std::string& text, std::string& left, std::string& right) {
  // Only the first colon splits: "a:b:c" gives "a" and "b:c".
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  left = text.substr(0, colon);
  right = text.substr(colon + 1);
  return true;
}
