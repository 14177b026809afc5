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

bool FileExists(const std::string& path);       // a file (not a directory)
bool DirectoryExists(const std::string& path);
bool PathExists(const std::string& path);       // either
bool MakeDirectory(const std::string& path);    // one level; false when it exists or fails
bool RemoveEmptyDirectory(const std::string& path);  // only when empty
bool RemoveFile(const std::string& path);
bool MakeWritable(const std::string& path);     // clears the read-only attribute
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

// Makes a new directory only its owner may enter; false when the path
// exists already (a link included) or cannot be made.
bool MakePrivateDirectory(const std::string& path);
// Creates a file that must not exist yet, not through a link, open for
// writing in binary; nullptr when it exists or cannot be created.
std::FILE* CreateNewFile(const std::string& path);
// Removes a link (symbolic link or junction) itself, never what it points to.
bool RemoveLink(const std::string& path);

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
  bool Write(const void* data, size_t n);
  // Closes the file and gives it the name `to`, replacing a file of that
  // name; false when either fails (the file is closed all the same).
  bool CloseAs(const std::string& to);
  bool Close();  // false when the system reports a failed write at the end
  bool IsOpen() const { return handle_ != kClosed; }

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;  // a HANDLE on Windows, a descriptor natively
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
