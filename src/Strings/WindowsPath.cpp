#include "Strings/WindowsPath.h"

#include <vector>

#include "Strings/TextUtil.h"

namespace WindowsPath {

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension ("nul.txt"):
// Win32 opens the device whatever the folder.
bool IsDeviceName(const std::string& component) {
  std::string base = UpperAscii(component.substr(0, component.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
      base == "CONOUT$")
    return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

// A name Win32 would change or refuse: ".." (leaves the folder named), a
// final dot or blank (dropped by the system, so "X." and "X" are one
// folder), a stream or drive colon, wildcards, quotes, pipes, control bytes.
bool IsBadName(const std::string& component) {
  if (component == ".." || component.back() == '.' || component.back() == ' ') return true;
  for (char c : component) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' ||
        c == '*')
      return true;
  }
  return false;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

FolderProblem CanonicalFolder(const std::string& text, bool posixRoot, std::string& canonical) {
  canonical.clear();
  const std::string path = Trimmed(text);
  if (path.empty()) return FolderProblem::Empty;
  std::string root;
  size_t rest = 0;
  char separator = '\\';
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // "\\?\C:\x" and "\\.\pipe" reach the system unparsed; anything else
    // with two leading separators is a server's share.
    const bool device = path.size() >= 3 && (path[2] == '?' || path[2] == '.') &&
                        (path.size() == 3 || IsSeparator(path[3]));
    return device ? FolderProblem::Device : FolderProblem::NetworkShare;
  }
  if (path.size() >= 4 && path[0] == '\\' && path[1] == '?' && path[2] == '?' && path[3] == '\\')
    return FolderProblem::Device;
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsSeparator(path[2])) {
    root = std::string(1, UpperAscii(path[0])) + ":\\";
    rest = 3;
  } else if (IsSeparator(path[0]) && posixRoot) {
    root = "/";
    rest = 1;
    separator = '/';
  } else {
    // "Games", "C:Games", "\Games" on Windows: where they lead depends on
    // the current folder of the moment.
    return FolderProblem::Relative;
  }
  std::vector<std::string> components;
  size_t start = rest;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    // A POSIX host's own folders follow its rules: only ".." is refused.
    if (separator == '/') {
      if (component == "..") return FolderProblem::BadName;
    } else if (IsDeviceName(component)) {
      return FolderProblem::Device;
    } else if (IsBadName(component)) {
      return FolderProblem::BadName;
    }
    components.push_back(component);
  }
  std::string result = root;
  for (size_t i = 0; i < components.size(); ++i) {
    if (i) result += separator;
    result += components[i];
  }
  if (result.size() > kMaxFolderLength) return FolderProblem::TooLong;
  canonical = result;
  return FolderProblem::None;
}

std::string DriveRoot(const std::string& canonical) {
  if (canonical.size() >= 3 && IsDriveLetter(canonical[0]) && canonical[1] == ':' &&
      canonical[2] == '\\')
    return canonical.substr(0, 3);
  return std::string();
}

bool IsRooted(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || (!path.empty() && IsSeparator(path[0]));
}

bool IsFullyQualified(const std::string& path) {
  const bool drive = path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
  const bool share = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
  return drive || share;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
  return folder + "\\" + name;
}

std::string WithBackslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string CompareKey(const std::string& path) { return WithBackslashes(UpperAscii(path)); }

bool SameName(const std::string& a, const std::string& b) { return CompareKey(a) == CompareKey(b); }

bool IsInside(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() <= folder.size() + 1) return false;
  if (!StartsWithNoCase(path, folder)) return false;
  return IsSeparator(folder.back()) || IsSeparator(path[folder.size()]);
}

}  // namespace WindowsPath
