#pragma once
// Plain file and directory work outside the streams library. The POSIX side
// accepts "\" as a separator (as Wine does), so the installer's backslash
// paths work unchanged on Linux; a drive-letter prefix "X:" is not mapped.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace FileOps {

// The path as the operating system wants it ("\" becomes "/" natively).
std::string NativePath(const std::string& path);

bool FileExists(const std::string& path);  // a file (not a directory)
bool DirectoryExists(const std::string& path);
bool PathExists(const std::string& path);            // either
bool MakeDirectory(const std::string& path);         // one level; false when it exists or fails
bool RemoveEmptyDirectory(const std::string& path);  // only when empty
bool RemoveFile(const std::string& path);
// Clears the read-only attribute; false for a link, whose target is never changed.
bool MakeWritable(const std::string& path);
bool ChangeDirectory(const std::string& path);
std::string CurrentDirectory();

// Opens a file as std::fopen does, for a path in UTF-8 (the wide functions
// on Windows, so a name in any language works; long paths too).
std::FILE* OpenFile(const std::string& path, const char* mode);
// A descriptor of the C runtime open for reading in binary (for zlib's
// gzdopen); -1 when the file cannot be opened.
int OpenForReading(const std::string& path);
void CloseDescriptor(int descriptor);

// Renames a file or directory within its volume (no copy). An existing
// target is replaced only when asked; attributes and times go along.
bool RenamePath(const std::string& from, const std::string& to, bool replaceExisting);
// Writes what the stream buffers and asks the system to put it on the disk.
bool FlushToDisk(std::FILE* file);
// True for a symbolic link (natively) or any reparse point, a junction
// among them (Windows): a tree walk never follows one.
bool IsLink(const std::string& path);

// Removes the file, or the empty folder, at folder\parts[0]\...\parts[n-1]
// without passing through a link. `folder` (unless it may be one, as a
// system folder mapped elsewhere) and every folder on the way are opened
// without following links and checked on their handles; on Windows they stay
// open, so that none can be renamed or replaced, while the last part is
// removed through its own handle. A link named as a file is removed itself;
// a folder that has become a link is not removed.
enum class RemoveOutcome { Done, Absent, NotEmpty, ThroughLink, Failed };
RemoveOutcome RemoveBelow(const std::string& folder, const std::vector<std::string>& parts,
                          bool isFolder, bool folderMayBeLink);
// Why the last RemoveBelow of this thread that ended Failed failed, from the
// system's error code: the player can end the program that holds the file,
// or needs other rights.
enum class RemoveFailure { Other, InUse, AccessDenied };
RemoveFailure LastRemoveFailure();

// Makes a new directory only its owner may enter; false when the path
// exists already (a link included) or cannot be made.
bool MakePrivateDirectory(const std::string& path);
// Creates a file that must not exist yet, not through a link, open for
// writing in binary; nullptr when it exists or cannot be created.
std::FILE* CreateNewFile(const std::string& path);
// Removes a link (symbolic link or junction) itself, never what it points to.
bool RemoveLink(const std::string& path);

// A folder, not a link, whose owner is the user this process runs as (on
// Windows also the owner it gives what it makes, the administrators when
// elevated). What another user or a program with fewer rights made is not.
bool IsOwnFolder(const std::string& path);

// What one level of a path is, looked at without following a link there.
enum class LevelKind { Missing, Folder, Link, Other };

// Folder levels checked to be folders themselves, neither a link nor a
// junction nor another reparse point. On Windows each one is held open
// without delete sharing until released, so that it cannot be renamed,
// removed or replaced by a link while the installer works in it; natively
// an open folder keeps no name in place, and only the check is made.
class HeldFolders {
 public:
  HeldFolders() = default;
  ~HeldFolders() { ReleaseAll(); }
  HeldFolders(const HeldFolders&) = delete;
  HeldFolders& operator=(const HeldFolders&) = delete;

  // What the last component of path is; a Folder is held from now on.
  LevelKind Hold(const std::string& path);
  void ReleaseAll();
  size_t Count() const { return handles_.size(); }
  // Whether a held folder stays in place; where it does not, a caller
  // checks a level again before each use.
  static bool PinsNames();

 private:
  std::vector<intptr_t> handles_;
};

// An existing path that names the same thing as `path` without regard to
// case, as Windows finds names (natively each missing component is looked
// up in its folder; the system's own lookup on Windows). Empty when there is
// none. Meant for what the installer reads, not for what it creates.
std::string FindIgnoringCase(const std::string& path);

// Reads a whole file into bytes; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// A file the copy writes: created (truncating one of that name), written
// without a buffer so that a failed write is seen at once, and, when it is
// whole and checked, closed under its final name. On Windows the rename goes
// through the open handle: one request to the system instead of opening the
// file again by name (under Wine, each is a trip to the server).
class WrittenFile {
 public:
  WrittenFile() = default;
  ~WrittenFile();  // closes a file still open
  WrittenFile(const WrittenFile&) = delete;
  WrittenFile& operator=(const WrittenFile&) = delete;

  bool Create(const std::string& path);
  // Creates a file that must not exist yet, not through a link at its name.
  // With checkedFrom (a folder that path lies below), no level between the
  // two is followed if it is a link either: natively each is opened in turn
  // from the one above, and the file is later renamed within the folder so
  // opened; on Windows the caller holds those levels (HeldFolders).
  bool CreateNew(const std::string& path, const std::string& checkedFrom = std::string());
  // Empties the open file for another attempt, keeping it open.
  bool Rewind();
  bool Write(const void* data, size_t n);
  // Closes the file and gives it the name `to`, replacing a file of that
  // name but never a link (a link is not followed, nor replaced); false when
  // either fails (the file is closed all the same).
  bool CloseAs(const std::string& to);
  bool Close();  // false when the system reports a failed write at the end
  bool IsOpen() const { return handle_ != kClosed; }

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;  // a HANDLE on Windows, a descriptor natively
  intptr_t folder_ = kClosed;  // natively: the folder opened level by level
  std::string path_;
};

struct DirEntry {
  std::string name;
  bool isDirectory = false;  // also a link to a directory
  bool isLink = false;       // a symbolic link, junction or other reparse point
};
// Entries of a directory, without "." and ".."; false when it cannot be read.
bool ListDirectory(const std::string& path, std::vector<DirEntry>& entries);

}  // namespace FileOps
