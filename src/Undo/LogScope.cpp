/*
 * Checks log paths by their text alone. Split turns a path into a root and components and refuses
 * anything that is not plainly absolute. The other functions compare two splits component by
 * component. Only PassesThroughLink asks the disk, testing the components between a folder and a
 * path for links.
 */
#include "Undo/LogScope.h"

#include "Os/FileOps.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"

namespace LogScope {

// Elsewhere names differ by case, so "Game" and "game" are two folders.
bool SameName(const std::string& a, const std::string& b) {
#ifdef _WIN32
  return EqualsNoCase(a, b);
#else
  return a == b;
#endif
}

bool Split(const std::string& path, SplitPath& split) {
  split = SplitPath();
  std::string rest;
  using WindowsPath::IsSeparator;
  // The drive letter is stored upper-case and its separator dropped: "c:\Games" gives root "C:"
  // and parts {"Games"}.
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]) &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    split.root = std::string(1, UpperAscii(path[0])) + ":";
    rest = path.substr(3);
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    split.root = "\\\\";
    rest = path.substr(2);
  } else if (!path.empty() && path[0] == '/') {
    split.root = "/";
    rest = path.substr(1);
  } else {
    return false;
  }
  std::string part;
  auto take = [&]() {
    // Rejecting empty parts makes a doubled separator fail, and rejecting "." and ".." keeps a
    // path from stepping out of the folder it names.
    if (part.empty() || part == "." || part == "..") return false;
    split.parts.push_back(part);
    part.clear();
    return true;
  };
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    // A ":" past the drive names a stream; control characters and wildcards are no plain name
    // either.
    if (static_cast<unsigned char>(c) < 0x20 || c == ':' || c == '*' || c == '?') return false;
    if (IsSeparator(c)) {
      if (!take()) return false;
    } else {
      part += c;
    }
  }
  // A final separator is allowed ("C:\Games\"), an empty path below the root too.
  if (!part.empty() && !take()) return false;
  return true;
}

namespace {

// True when the first parts of longer are shorter's parts.
bool StartsWith(const SplitPath& longer, const SplitPath& shorter) {
  if (!EqualsNoCase(longer.root, shorter.root) || longer.parts.size() < shorter.parts.size())
    return false;
  for (size_t i = 0; i < shorter.parts.size(); ++i)
    if (!SameName(longer.parts[i], shorter.parts[i])) return false;
  return true;
}

// Rebuilds the root and the first count components. A network root already ends in separators, so
// "\\\\" with {"srv","share"} gives "\\\\srv\\share". A POSIX root with count 0 would leave the
// text empty, and the root "/" is returned instead.
std::string Join(const SplitPath& split, size_t count) {
  const bool posix = split.root == "/";
  const bool network = split.root == "\\\\";
  std::string path = posix ? "" : split.root;
  for (size_t i = 0; i < count; ++i) {
    if (!(network && i == 0)) path += posix ? '/' : '\\';
    path += split.parts[i];
  }
  return path.empty() ? split.root : path;
}

}  // namespace

bool IsInside(const std::string& path, const std::string& folder, bool orEqual) {
  SplitPath p, f;
  if (!Split(path, p) || !Split(folder, f)) return false;
  if (!StartsWith(p, f)) return false;
  // Strictly deeper than folder, or at the same depth when orEqual.
  return p.parts.size() > f.parts.size() || (orEqual && p.parts.size() == f.parts.size());
}

bool IsOnTheWayTo(const std::string& path, const std::string& folder) {
  SplitPath p, f;
  if (!Split(path, p) || !Split(folder, f)) return false;
  // "C:\Games" is on the way to "C:\Games\Vantor"; "C:\" has no parts and is not.
  return !p.parts.empty() && p.parts.size() < f.parts.size() && StartsWith(f, p);
}

bool PartsBelow(const std::string& path, const std::string& folder,
                std::vector<std::string>& parts) {
  SplitPath p, f;
  parts.clear();
  if (!Split(path, p) || !Split(folder, f) || !StartsWith(p, f)) return false;
  // For "C:\Games\Vantor\data" below "C:\Games" this gives {"Vantor","data"}.
  parts.assign(p.parts.begin() + static_cast<std::ptrdiff_t>(f.parts.size()), p.parts.end());
  return true;
}

std::string Parent(const std::string& path) {
  SplitPath p;
  if (!Split(path, p) || p.parts.empty()) return std::string();
  // A drive's root keeps its separator: "C:" alone is a relative path.
  if (p.parts.size() == 1 && p.root.size() == 2 && p.root[1] == ':') return p.root + "\\";
  return Join(p, p.parts.size() - 1);
}

bool PassesThroughLink(const std::string& path, const std::string& folder) {
  SplitPath p, f;
  // A path that does not split or lies outside folder also counts as through a link, so it is not
  // acted on.
  if (!Split(path, p) || !Split(folder, f) || !StartsWith(p, f)) return true;
  // Below the folder: the folder itself may be a link the system made (a
  // desktop folder mapped elsewhere); what the log names under it may not.
  for (size_t count = f.parts.size() + 1; count < p.parts.size(); ++count)
    if (FileOps::IsLink(Join(p, count))) return true;
  return false;
}

}  // namespace LogScope
