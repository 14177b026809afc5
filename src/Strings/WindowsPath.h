#pragma once
// The one form the installer keeps a destination folder in, whoever gave it
// (the script, the command line, the folder box or the browser): absolute,
// single separators, no final separator but a drive root's, the drive letter
// upper-case. Two spellings of one folder must become one text, or the
// destination lock and the uninstaller's checks can be passed by.
//
// Also the rules every layer applies to a Windows path: either separator,
// names compared without regard to ASCII case.
#include <string>

namespace WindowsPath {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A drive prefix ("C:", "C:\x") or a leading separator: not relative to the
// current folder, though "C:x" and "\x" still depend on the current drive's.
bool IsRooted(const std::string& path);
// "C:\..." or "\\server\...": names one place whatever the current drive
// and folder (what a library must be loaded by).
bool IsFullyQualified(const std::string& path);

// folder and name with one separator between ("\" unless folder ends in one).
std::string Join(const std::string& folder, const std::string& name);
// path with every "/" made "\".
std::string WithBackslashes(std::string path);
// The form two names are compared under: upper-case ASCII, backslashes.
std::string CompareKey(const std::string& path);
bool SameName(const std::string& a, const std::string& b);
// path lies strictly below folder (case ignored, either separator); folder
// may end in a separator.
bool IsInside(const std::string& path, const std::string& folder);

enum class FolderProblem {
  None,
  Empty,         // nothing but blanks
  Relative,      // no drive and no root: depends on the current folder
  NetworkShare,  // "\\server\share"
  Device,        // "\\?\", "\\.\", "\??\", or a name such as CON or LPT1
  BadName,       // "..", a name ending in "." or a blank, a character Windows refuses
  TooLong,       // beyond kMaxFolderLength
};

// Room for the product's own names below the folder within the system's
// long-path limit.
constexpr size_t kMaxFolderLength = 1024;

// On POSIX hosts a path that begins with "/" (or "\", the file layer's
// other separator) is rooted; on Windows such a path is relative to the
// current drive.
#ifdef _WIN32
constexpr bool kHostHasPosixRoot = false;
#else
constexpr bool kHostHasPosixRoot = true;
#endif

// The canonical form of a folder in canonical, or the problem (canonical
// then empty). Blanks around the text are dropped and "." components with
// them. A drive path uses "\"; a POSIX-rooted one (only with posixRoot) "/".
FolderProblem CanonicalFolder(const std::string& text, bool posixRoot, std::string& canonical);

// "C:\" for a canonical drive path, empty for any other.
std::string DriveRoot(const std::string& canonical);

}  // namespace WindowsPath
