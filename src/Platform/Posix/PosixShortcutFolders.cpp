/*
 * Lists the folders that receive the user's shortcuts: the applications folder and the desktop.
 * Each comes from its XDG variable when that is an absolute path, else from a fixed path under
 * HOME, else it is left out.
 */
#include <cstdlib>

#include "Platform/Posix/PosixServices.h"

std::vector<std::string> PosixShortcutFolders::Folders() {
  std::vector<std::string> folders;
  const char* home = std::getenv("HOME");
  const char* data = std::getenv("XDG_DATA_HOME");
  // A value not starting with '/' counts as unset, just like an empty one.
  if (data && *data == '/')
    folders.push_back(std::string(data) + "/applications");
  else if (home && *home == '/')
    folders.push_back(std::string(home) + "/.local/share/applications");
  const char* desktop = std::getenv("XDG_DESKTOP_DIR");
  if (desktop && *desktop == '/')
    folders.push_back(desktop);
  else if (home && *home == '/')
    folders.push_back(std::string(home) + "/Desktop");
  return folders;
}
