#pragma once
// The freedesktop folders of the user: where the native build keeps its
// registry store and puts its launchers.
#include <string>

namespace XdgFolders {
// $XDG_DATA_HOME, else $HOME/.local/share; empty without either.
std::string DataHome();
// $XDG_DESKTOP_DIR, else $HOME/Desktop; empty without either.
std::string DesktopDir();
}  // namespace XdgFolders
