/*
 * Finds the user's data and desktop folders from the environment. An absolute XDG variable wins,
 * then a fixed path under HOME; an empty result means neither is known.
 */
#include "Platform/Posix/XdgFolders.h"

#include <cstdlib>

namespace {
// Unset and empty both come back as an empty string, so callers test one case.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}
}  // namespace

std::string XdgFolders::DataHome() {
  // Relative values are invalid by the freedesktop rules and are ignored.
  const std::string data = Variable("XDG_DATA_HOME");
  if (!data.empty() && data[0] == '/') return data;
  const std::string home = Variable("HOME");
  // For example, HOME=/home/a gives /home/a/.local/share.
  return home.empty() ? std::string() : home + "/.local/share";
}

std::string XdgFolders::DesktopDir() {
  const std::string desktop = Variable("XDG_DESKTOP_DIR");
  if (!desktop.empty() && desktop[0] == '/') return desktop;
  const std::string home = Variable("HOME");
  return home.empty() ? std::string() : home + "/Desktop";
}
