/*
 * Implements the FileOps interface on POSIX: each path first goes through NativePath, which turns
 * every backslash into a slash, and then to the system call. Most functions are one call to stat,
 * lstat, mkdir, rename or the like. The link-sensitive ones use lstat, O_NOFOLLOW and the *at
 * calls, so that a symbolic link is examined instead of followed. WrittenFile keeps the file's
 * descriptor and, after CreateNew with checkedFrom, the descriptor of the folder reached level by
 * level, which CloseAs uses to rename inside that same folder before closing it. RemoveBelow walks
 * its parts the same way and records why it failed in a thread-local value that LastRemoveFailure
 * returns.
 */
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "Os/FileOps.h"

namespace FileOps {

namespace {

// False for an empty path without calling stat; stat follows links, so the existence checks below
// describe a link's target, and a dangling link counts as absent.
bool Stat(const std::string &path, struct stat &info) {
  return !path.empty() && stat(NativePath(path).c_str(), &info) == 0;
}

}  // namespace

// Only backslashes change: "dir\sub\file" becomes "dir/sub/file"; no other character is touched.
std::string NativePath(const std::string &path) {
  std::string native = path;
  for (char &c : native)
    if (c == '\\') c = '/';
  return native;
}

bool FileExists(const std::string &path) {
  struct stat info;
  return Stat(path, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string &path) {
  struct stat info;
  return Stat(path, info) && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string &path) {
  struct stat info;
  return Stat(path, info);
}

// Mode 0777 is narrowed by the process umask; mkdir fails on any existing name, a link included.
bool MakeDirectory(const std::string &path) { return mkdir(NativePath(path).c_str(), 0777) == 0; }

bool RemoveEmptyDirectory(const std::string &path) { return rmdir(NativePath(path).c_str()) == 0; }

bool RemoveFile(const std::string &path) {
  // A directory is never removed as a file (as on Windows); a link is
  // removed itself, not what it points to.
  struct stat info;
  // lstat, so that a link to a directory counts as a file and is unlinked, while a real directory
  // is refused.
  if (lstat(NativePath(path).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  return unlink(NativePath(path).c_str()) == 0;
}

// The read-only attribute is the owner's missing write permission here.
// chmod follows a link: a link is left alone.
bool MakeWritable(const std::string &path) {
  struct stat info;
  if (lstat(NativePath(path).c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return false;
  // Already writable by its owner: nothing to change, true.
  if (info.st_mode & S_IWUSR) return true;
  // Keeps the permission, setuid, setgid and sticky bits (07777) and adds only owner write; 0444
  // becomes 0644.
  return chmod(NativePath(path).c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

bool ChangeDirectory(const std::string &path) {
  return !path.empty() && chdir(NativePath(path).c_str()) == 0;
}

bool RenamePath(const std::string &from, const std::string &to, bool replaceExisting) {
  const std::string target = NativePath(to);
  struct stat info;
  // rename itself would replace an existing target silently, so the refusal is checked first;
  // lstat counts a dangling link as existing too. The check and the rename are two separate calls.
  if (!replaceExisting && lstat(target.c_str(), &info) == 0) return false;
  return rename(NativePath(from).c_str(), target.c_str()) == 0;
}

// Both steps are needed: fsync alone would miss bytes still held in the stdio buffer.
bool FlushToDisk(std::FILE *file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

bool IsLink(const std::string &path) {
  struct stat info;
  return lstat(NativePath(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

WrittenFile::~WrittenFile() { Close(); }

bool WrittenFile::Create(const std::string &path) {
  Close();
  // O_TRUNC empties an existing file, and a link at the name is followed here, unlike in
  // CreateNew; O_CLOEXEC keeps the descriptor out of child processes.
  const int fd = open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  handle_ = fd;
  path_ = path;
  return true;
}

namespace {

// The text after the last slash: "a/b/c.tmp" gives "c.tmp", a name without a slash comes back
// whole, and a trailing slash gives an empty name.
std::string BaseName(const std::string &native) {
  const size_t slash = native.find_last_of('/');
  return slash == std::string::npos ? native : native.substr(slash + 1);
}

// The folder of path below `from`, opened one level at a time without
// following a link at any level; -1 when a level is a link or missing.
int OpenFolderBelow(const std::string &from, const std::string &path) {
  const std::string root = NativePath(from);
  const std::string native = NativePath(path);
  // path must start with from and go on past it at a separator: from "/x" accepts "/x/y/f" but not
  // "/xy/f", nor "/x" itself.
  if (native.compare(0, root.size(), root) != 0 || native.size() <= root.size() ||
      (native[root.size()] != '/' && root.back() != '/'))
    return -1;
  // The root itself is opened following links; only the levels below it are opened with
  // O_NOFOLLOW.
  int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t start = root.size();
  for (;;) {
    while (start < native.size() && native[start] == '/') ++start;
    const size_t slash = native.find('/', start);
    // Stops before the last component, the file name, which is not opened: for "/x/a/b/f" from
    // "/x" it opens a, then b, and returns b's descriptor, or -1 once any open has failed.
    if (folder < 0 || slash == std::string::npos) return folder;
    const std::string level = native.substr(start, slash - start);
    const int next = openat(folder, level.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Each parent is closed as soon as its child is opened or has failed, so at most two
    // descriptors are open at a time.
    close(folder);
    folder = next;
    start = slash + 1;
  }
}

}  // namespace

bool WrittenFile::CreateNew(const std::string &path, const std::string &checkedFrom) {
  Close();
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  // Without checkedFrom the name is resolved from the current directory, as plain open would
  // resolve it.
  int folder = AT_FDCWD;
  if (!checkedFrom.empty()) {
    folder = OpenFolderBelow(checkedFrom, path);
    if (folder < 0) return false;
  }
  // With a folder descriptor only the base name is opened inside it, so no level of the path is
  // looked up by name again.
  const std::string name = folder == AT_FDCWD ? NativePath(path) : BaseName(NativePath(path));
  // O_EXCL together with O_NOFOLLOW fails when anything, a link included, already has this name.
  const int fd = openat(folder, name.c_str(), flags, 0666);
  if (fd < 0) {
    if (folder != AT_FDCWD) close(folder);
    return false;
  }
  handle_ = fd;
  // The folder stays open until CloseAs or Close, for the rename inside it.
  folder_ = folder == AT_FDCWD ? kClosed : folder;
  path_ = path;
  return true;
}

bool WrittenFile::Rewind() {
  const int fd = static_cast<int>(handle_);
  // Truncation does not move the offset, so the lseek back to 0 keeps the next write from leaving
  // a hole of zeros.
  return handle_ != kClosed && ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0;
}

bool WrittenFile::Write(const void *data, size_t n) {
  const char *bytes = static_cast<const char *>(data);
  while (n > 0) {
    // write may take fewer bytes than asked; the loop goes on from where it stopped, and a call
    // interrupted by a signal is retried.
    const ssize_t written = write(static_cast<int>(handle_), bytes, n);
    if (written < 0 && errno == EINTR) continue;
    // Zero bytes written counts as a failure, so the loop cannot spin forever.
    if (written <= 0) return false;
    bytes += written;
    n -= static_cast<size_t>(written);
  }
  return true;
}

bool WrittenFile::CloseAs(const std::string &to) {
  // Closed first: a write the system reports only at the close must not
  // leave a damaged file under the final name.
  const int folder = static_cast<int>(folder_);
  // Taken out of folder_ so that Close below leaves it open; it is closed at the end of this
  // function.
  folder_ = kClosed;  // kept through the close below
  const std::string from = BaseName(NativePath(path_));
  // With no file open nothing is renamed, and the result is false.
  const bool closed = handle_ != kClosed && Close();
  bool renamed = false;
  if (closed && folder >= 0) {
    // Within the folder opened level by level: no level is looked up again.
    const std::string name = BaseName(NativePath(to));
    struct stat info;
    // The rename stays inside the held folder only when to lies in the same folder as the created
    // path, compared as text: "d/f.tmp" to "d/f" works, while "d/f.tmp" to "e/f" gives false
    // without renaming.
    const std::string toFolder = NativePath(to).substr(0, NativePath(to).size() - name.size());
    const std::string fromFolder =
        NativePath(path_).substr(0, NativePath(path_).size() - from.size());
    // A link at the target name refuses the rename; fstatat failing, as it does for a missing
    // name, allows it, and renameat replaces an existing file.
    renamed = toFolder == fromFolder &&
              (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
               !S_ISLNK(info.st_mode)) &&
              renameat(folder, from.c_str(), folder, name.c_str()) == 0;
  } else if (closed) {
    // Without a folder opened level by level, the target is checked by name and then renamed by
    // name, in two separate lookups.
    renamed = !IsLink(to) && RenamePath(path_, to, true);
  }
  if (folder >= 0) close(folder);
  return renamed;
}

bool WrittenFile::Close() {
  // Also closes a folder left open by CreateNew, even when no file is open.
  if (folder_ != kClosed) close(static_cast<int>(folder_));
  folder_ = kClosed;
  if (handle_ == kClosed) return true;
  // The close result is passed on because a failed write may be reported only at close; the handle
  // is marked closed either way.
  const bool closed = close(static_cast<int>(handle_)) == 0;
  handle_ = kClosed;
  return closed;
}

std::FILE *OpenFile(const std::string &path, const char *mode) {
  return std::fopen(NativePath(path).c_str(), mode);
}

int OpenForReading(const std::string &path) {
  return open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
}

void CloseDescriptor(int descriptor) { close(descriptor); }

namespace {
// One value per thread, set only on a failure, so a later success leaves the old reason in place.
thread_local RemoveFailure lastRemoveFailure = RemoveFailure::Other;

RemoveOutcome FailedWith(int error) {
  // EBUSY and ETXTBSY map to InUse; EACCES, EPERM and EROFS to AccessDenied; any other errno to
  // Other.
  lastRemoveFailure = error == EBUSY || error == ETXTBSY ? RemoveFailure::InUse
                      : error == EACCES || error == EPERM || error == EROFS
                          ? RemoveFailure::AccessDenied
                          : RemoveFailure::Other;
  return RemoveOutcome::Failed;
}
}  // namespace

RemoveFailure LastRemoveFailure() { return lastRemoveFailure; }

RemoveOutcome RemoveBelow(const std::string &folder, const std::vector<std::string> &parts,
                          bool isFolder, bool folderMayBeLink) {
  // With no parts there is nothing to remove: Failed, without setting the failure reason.
  if (parts.empty()) return RemoveOutcome::Failed;
  const int noFollow = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
  // The top folder is followed through a link only when folderMayBeLink; every deeper level always
  // uses noFollow.
  int dir = open(NativePath(folder).c_str(), folderMayBeLink ? noFollow & ~O_NOFOLLOW : noFollow);
  // Each level is opened by name in the one above it: what is checked is
  // what is used, whatever is renamed meanwhile.
  auto failed = [&](int error, const char *name) {
    struct stat info;
    if (error == ENOENT) return RemoveOutcome::Absent;
    // A link refused by O_NOFOLLOW or O_DIRECTORY shows as ELOOP or ENOTDIR; only then is the
    // level looked at without following, to tell ThroughLink from another failure.
    if (error == ELOOP || error == ENOTDIR) {
      const bool link =
          name ? fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)
               : lstat(NativePath(folder).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
      if (link) return RemoveOutcome::ThroughLink;
    }
    return FailedWith(error);
  };
  if (dir < 0) return failed(errno, nullptr);
  RemoveOutcome outcome = RemoveOutcome::Done;
  // Every part but the last is a folder to descend into, each opened relative to the level above
  // it.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const int next = openat(dir, parts[i].c_str(), noFollow);
    if (next < 0) {
      outcome = failed(errno, parts[i].c_str());
      close(dir);
      return outcome;
    }
    close(dir);
    dir = next;
  }
  const char *name = parts.back().c_str();
  struct stat info;
  if (fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    outcome = errno == ENOENT ? RemoveOutcome::Absent : FailedWith(errno);
  } else if (isFolder && S_ISLNK(info.st_mode)) {
    outcome = RemoveOutcome::ThroughLink;
  } else if (isFolder != S_ISDIR(info.st_mode)) {
    outcome = isFolder ? RemoveOutcome::Absent : RemoveOutcome::Failed;
  } else if (unlinkat(dir, name, isFolder ? AT_REMOVEDIR : 0) != 0) {
    // A folder that still has entries gives ENOTEMPTY or EEXIST, which POSIX allows either of;
    // both map to NotEmpty.
    outcome = (errno == ENOTEMPTY || errno == EEXIST) ? RemoveOutcome::NotEmpty : FailedWith(errno);
  }
  close(dir);
  return outcome;
}

bool MakePrivateDirectory(const std::string &path) {
  // Mode 0700, before the umask, lets only the owner enter; mkdir fails on any existing name, a
  // dangling link included.
  return mkdir(NativePath(path).c_str(), 0700) == 0;
}

std::FILE *CreateNewFile(const std::string &path) {
  const int fd =
      open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE *file = fdopen(fd, "wb");
  // When fdopen fails, the descriptor is closed here so that it is not lost.
  if (!file) close(fd);
  return file;
}

bool IsOwnFolder(const std::string &path) {
  struct stat info;
  // lstat, so a link to a folder is refused; the owner is compared with the effective user id.
  return lstat(NativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == geteuid();
}

LevelKind HeldFolders::Hold(const std::string &path) {
  // O_NOFOLLOW refuses a link at the last component, O_DIRECTORY anything
  // but a folder; which of the two it was is asked only on a refusal.
  const int fd = open(NativePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return LevelKind::Folder;
  }
  if (errno == ENOENT) return LevelKind::Missing;
  // A refusal other than a missing name is sorted with lstat; anything that is not a link, a file
  // for one, is Other.
  return IsLink(path) ? LevelKind::Link : LevelKind::Other;
}

// Nothing is open natively, so clearing the vector is all there is to do.
void HeldFolders::ReleaseAll() { handles_.clear(); }

bool HeldFolders::PinsNames() { return false; }

bool RemoveLink(const std::string &path) {
  // Checked with lstat first, so a path that is not a link is never unlinked.
  return IsLink(path) && unlink(NativePath(path).c_str()) == 0;
}

std::string CurrentDirectory() {
  // Starts at 256 bytes and doubles on ERANGE, to 512, then 1024, until the path fits; any other
  // error gives an empty string.
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

bool ListDirectory(const std::string &path, std::vector<DirEntry> &entries) {
  entries.clear();
  // An empty path lists the current directory.
  std::string dir = NativePath(path.empty() ? std::string(".") : path);
  DIR *handle = opendir(dir.c_str());
  if (!handle) return false;
  // The slash is added after opendir, so that each entry can be reached as dir + name.
  if (dir.back() != '/') dir += '/';
  while (dirent *entry = readdir(handle)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isDirectory = false;
    bool isLink = entry->d_type == DT_LNK;
    // d_type is trusted when it gives a directory or a plain kind; DT_UNKNOWN, which a file system
    // may report, and links fall back to lstat and stat.
    if (entry->d_type == DT_DIR) {
      isDirectory = true;
    } else if (entry->d_type == DT_UNKNOWN || isLink) {
      // A link to a directory is listed as a directory.
      struct stat info;
      if (entry->d_type == DT_UNKNOWN)
        isLink = lstat((dir + name).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
      // stat follows the link, so isDirectory is true for a link to a directory and false for a
      // dangling one.
      isDirectory = stat((dir + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    entries.push_back({name, isDirectory, isLink});
  }
  closedir(handle);
  return true;
}

std::string FindIgnoringCase(const std::string &path) {
  // An exact match costs one stat; the walk below runs only when the path is missing as written.
  if (PathExists(path)) return path;
  const std::string native = NativePath(path);
  // The longest prefix that exists as written, then each further component
  // looked up in its folder.
  std::vector<std::string> components;
  size_t start = 0;
  // The <= keeps a trailing empty component: "a/b/" splits into "a", "b" and ""; a leading slash
  // gives an empty first component. Empty components are skipped later.
  while (start <= native.size()) {
    const size_t slash = native.find('/', start);
    const size_t end = slash == std::string::npos ? native.size() : slash;
    components.push_back(native.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // An absolute path keeps its root; a relative one starts empty and is looked up from ".".
  std::string found = native.empty() || native[0] != '/' ? std::string() : std::string("/");
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string &name = components[i];
    if (name.empty() || name == ".") continue;
    const std::string folder = found.empty() ? std::string(".") : found;
    const std::string joined =
        found.empty() || found.back() == '/' ? found + name : found + "/" + name;
    // ".." and any component that exists as written are taken without listing the folder.
    if (name == ".." || PathExists(joined)) {
      found = joined;
      continue;
    }
    DIR *handle = opendir(folder.c_str());
    if (!handle) return std::string();
    std::string match;
    // The first entry of the same length that is equal under tolower byte by byte wins; when
    // several names differ only in case, readdir order decides.
    while (dirent *entry = readdir(handle)) {
      const std::string candidate = entry->d_name;
      if (candidate.size() != name.size()) continue;
      bool same = true;
      for (size_t k = 0; k < name.size() && same; ++k)
        same = std::tolower(static_cast<unsigned char>(candidate[k])) ==
               std::tolower(static_cast<unsigned char>(name[k]));
      if (same) {
        match = candidate;
        break;
      }
    }
    closedir(handle);
    // A component with no match ends the search with an empty string.
    if (match.empty()) return std::string();
    found = found.empty() || found.back() == '/' ? found + match : found + "/" + match;
  }
  // With only "data/Textures/A.BMP" on disk, "Data/TEXTURES/a.bmp" is resolved one component at a
  // time by listing ".", then "data", then "data/Textures", giving "data/Textures/A.BMP".
  return found;
}

}  // namespace FileOps
