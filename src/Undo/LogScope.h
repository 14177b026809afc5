#pragma once
// Where an uninstaller may act. A log is a file in a folder that players,
// other programs and other users may write to, and the uninstaller runs with
// the rights of whoever removes the product (often an administrator), so
// every entry is checked against the folder the log describes before
// anything is undone:
//   F  files inside the installation folder, and shortcuts (.lnk, .desktop)
//      inside the Start-menu and desktop folders
//   D  folders inside those, and the folders on the way to them (removed
//      only when empty, as the installer records every level)
//   K  the product's uninstall key, when its UninstallString names a file in
//      the installation folder; the product key (whose MAIN value is the
//      installation folder) and the keys below it
//   C  file types whose open command or icon is a program in the
//      installation folder, and the extension keys that name such a type
//   G  registrations whose library is a .dll inside the installation folder
// No entry is acted on through a link (symbolic link or junction) below the
// folder it is checked against.
#include <string>
#include <vector>

namespace LogScope {

// A path split into its root ("C:", "\\" for a network path, "/" for a
// POSIX root) and its components. False when the path is not a plain
// absolute path: relative, with "." or ".." components, empty components,
// wildcards, or a ":" past the drive (a stream).
struct SplitPath {
  std::string root;
  std::vector<std::string> parts;
};
bool Split(const std::string& path, SplitPath& split);

// True when path lies below folder (or is folder, with orEqual).
bool IsInside(const std::string& path, const std::string& folder, bool orEqual = false);
// True when path is a folder on the way to folder (not a bare drive root).
bool IsOnTheWayTo(const std::string& path, const std::string& folder);
// The components of path below folder (none when path is folder); false
// when path does not lie there.
bool PartsBelow(const std::string& path, const std::string& folder,
                std::vector<std::string>& parts);
// The folder that holds path ("C:\\" for "C:\\Games"); empty for a root or
// what is not a plain path.
std::string Parent(const std::string& path);

// True when a component between folder and path (both excluded) is a link
// on the disk.
bool PassesThroughLink(const std::string& path, const std::string& folder);

// Names compare as the file system does: without regard to ASCII case on
// Windows, exactly elsewhere.
bool SameName(const std::string& a, const std::string& b);

}  // namespace LogScope
