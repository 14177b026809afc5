#include "Setup/TextHelpers.h"

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace

std::string SetWithTrailingSlash(const std::string& path) {
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) return path;
  return path + "\\";
}

std::string SetWithoutTrailingSlash(const std::string& path) {
  if (path.size() < 4) return path;
  if (path.back() == '\\' || path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

bool SplitPair(const std::string& text, std::string& left, std::string& right) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  left = text.substr(0, colon);
  right = text.substr(colon + 1);
  return true;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string StripGzExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && EqualsNoCase(name.substr(dot), ".gz")) return name.substr(0, dot);
  return name;
}
