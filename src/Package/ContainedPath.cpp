/*
 * Checks a name in one pass and refuses at the first fault it finds. Refuse reports the reason
 * through why only when why is given, and always returns false.
 */
#include "Package/ContainedPath.h"

#include "Strings/WindowsPath.h"

namespace ContainedPath {

namespace {
bool Refuse(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}
}  // namespace

bool IsContained(const std::string& path, std::string* why) {
  if (path.empty()) return Refuse(why, "the name is empty");
  if (WindowsPath::IsSeparator(path[0])) return Refuse(why, "the name is absolute");
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    // A separator is pretended past the end so that the last component is checked too; for example
    // "a\.." reaches i=4 there, and its part ".." is refused.
    const char c = i < path.size() ? path[i] : '\\';
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return Refuse(why, "the name holds a control character");
    if (c == ':') return Refuse(why, "the name holds a drive or a stream (\":\")");
    if (c != '\\' && c != '/') continue;
    const std::string part = path.substr(start, i - start);
    if (part == "..") return Refuse(why, "the name leads out of its folder (\"..\")");
    if (part.size() > kMaxComponent)
      return Refuse(why, "a part of the name is longer than 255 bytes");
    start = i + 1;
  }
  return true;
}

}  // namespace ContainedPath
