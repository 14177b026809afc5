#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Os/FileOps.h"
#include "Os/Win32/WidePath.h"

namespace FileOps {

namespace {
DWORD Attributes(const std::string &path) {
  return GetFileAttributesW(WidePath::ForSystem(path).c_str());
}
std::wstring W(const std::string &path) { return WidePath::ForSystem(path); }

// The level itself, a link or junction not followed, so that the attributes
// looked at are those of the handle in hand and not of a name looked up
// again (FILE_FLAG_BACKUP_SEMANTICS is what opens a folder).
HANDLE OpenLevel(const std::string &path, DWORD access, DWORD share) {
  return CreateFileW(W(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

LevelKind KindOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return LevelKind::Other;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return LevelKind::Link;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? LevelKind::Folder : LevelKind::Other;
}

// The user of this process's token, or the owner it gives what it makes.
bool IsProcessOwner(PSID sid) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  bool same = false;
  for (TOKEN_INFORMATION_CLASS which : {TokenUser, TokenOwner}) {
    DWORD size = 0;
    GetTokenInformation(token, which, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token, which, buffer.data(), size, &size)) continue;
    PSID mine = which == TokenUser ? reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid
                                   : reinterpret_cast<TOKEN_OWNER *>(buffer.data())->Owner;
    same = same || EqualSid(sid, mine);
  }
  CloseHandle(token);
  return same;
}
}  // namespace

std::string NativePath(const std::string &path) { return path; }

bool FileExists(const std::string &path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string &path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::string &path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool MakeDirectory(const std::string &path) {
  return CreateDirectoryW(W(path).c_str(), nullptr) != 0;
}

bool RemoveEmptyDirectory(const std::string &path) {
  return RemoveDirectoryW(W(path).c_str()) != 0;
}

bool RemoveFile(const std::string &path) { return DeleteFileW(W(path).c_str()) != 0; }

bool MakeWritable(const std::string &path) {
  DWORD a = Attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return false;  // a link's target is never changed
  if (!(a & FILE_ATTRIBUTE_READONLY)) return true;
  return SetFileAttributesW(W(path).c_str(), a & ~FILE_ATTRIBUTE_READONLY) != 0;
}

bool ChangeDirectory(const std::string &path) {
  return SetCurrentDirectoryW(WidePath::FromUtf8(path).c_str()) != 0;
}

bool RenamePath(const std::string &from, const std::string &to, bool replaceExisting) {
  return MoveFileExW(W(from).c_str(), W(to).c_str(),
                     replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0) != 0;
}

bool FlushToDisk(std::FILE *file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

bool IsLink(const std::string &path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {
// Opens without following a reparse point, sharing neither writes to the
// name (no FILE_SHARE_DELETE: it cannot be renamed or replaced while open).
HANDLE OpenNoFollow(const std::string &path, DWORD access, bool folder) {
  return CreateFileW(
      W(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | (folder ? FILE_FLAG_BACKUP_SEMANTICS : 0), nullptr);
}
// The attributes of what h holds open at path, a reparse point reported by
// either the handle or the name (Wine opens a symbolic link's target even
// when asked not to, and tells the link only by name). The name cannot
// change meanwhile: h does not share deletion.
bool HeldAttributes(HANDLE h, const std::string &path, DWORD &attributes) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  attributes = info.dwFileAttributes;
  const DWORD byName = Attributes(path);
  if (byName != INVALID_FILE_ATTRIBUTES) attributes |= byName & FILE_ATTRIBUTE_REPARSE_POINT;
  return true;
}
thread_local RemoveFailure lastRemoveFailure = RemoveFailure::Other;

RemoveOutcome FailedWith(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      lastRemoveFailure = RemoveFailure::InUse;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      lastRemoveFailure = RemoveFailure::AccessDenied;
      break;
    default:
      lastRemoveFailure = RemoveFailure::Other;
  }
  return RemoveOutcome::Failed;
}

RemoveOutcome Missing() {
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? RemoveOutcome::Absent
                                                                        : FailedWith(error);
}

// A file the system refuses to delete although this process may: a running
// program's file says so by refusing to be opened by anyone alone.
RemoveOutcome RefusedDeletion(const std::string &path, DWORD error) {
  if (error == ERROR_ACCESS_DENIED) {
    HANDLE probe = CreateFileW(W(path).c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe != INVALID_HANDLE_VALUE)
      CloseHandle(probe);
    else if (GetLastError() == ERROR_SHARING_VIOLATION)
      error = ERROR_SHARING_VIOLATION;
  }
  return FailedWith(error);
}
}  // namespace

RemoveFailure LastRemoveFailure() { return lastRemoveFailure; }

RemoveOutcome RemoveBelow(const std::string &folder, const std::vector<std::string> &parts,
                          bool isFolder, bool folderMayBeLink) {
  if (parts.empty()) return RemoveOutcome::Failed;
  std::vector<HANDLE> held;
  auto release = [&](RemoveOutcome outcome) {
    for (HANDLE h : held) CloseHandle(h);
    return outcome;
  };
  std::string path = folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 || !folderMayBeLink) {
      HANDLE h = OpenNoFollow(path, FILE_READ_ATTRIBUTES, true);
      if (h == INVALID_HANDLE_VALUE) return release(Missing());
      held.push_back(h);
      DWORD attributes = 0;
      if (!HeldAttributes(h, path, attributes)) return release(RemoveOutcome::Failed);
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return release(RemoveOutcome::ThroughLink);
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return release(RemoveOutcome::Absent);
    }
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    path += parts[i];
  }
  HANDLE h = CreateFileW(W(path).c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A folder that holds something was left on purpose, whatever the system
  // answered (Wine refuses folders another process has open).
  auto notEmpty = [&path](RemoveOutcome otherwise) {
    std::vector<DirEntry> inside;
    return ListDirectory(path, inside) && !inside.empty() ? RemoveOutcome::NotEmpty : otherwise;
  };
  if (h == INVALID_HANDLE_VALUE) {
    const RemoveOutcome outcome = release(Missing());
    return isFolder && outcome == RemoveOutcome::Failed ? notEmpty(outcome) : outcome;
  }
  held.push_back(h);
  DWORD attributes = 0;
  if (!HeldAttributes(h, path, attributes)) return release(RemoveOutcome::Failed);
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (isFolder && link) return release(RemoveOutcome::ThroughLink);
  if (isFolder != directory && !link)
    return release(isFolder ? RemoveOutcome::Absent : RemoveOutcome::Failed);
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes =
        (attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT)) |
        FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition = {TRUE};
  const bool marked =
      SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
  const DWORD error = marked ? ERROR_SUCCESS : GetLastError();
  // The deletion happens as the handle closes; a folder is seen to be gone.
  release(RemoveOutcome::Done);
  if (marked && (!isFolder || Attributes(path) == INVALID_FILE_ATTRIBUTES))
    return RemoveOutcome::Done;
  const RemoveOutcome failed = RefusedDeletion(path, error);
  return isFolder ? notEmpty(failed) : failed;
}

bool MakePrivateDirectory(const std::string &path) {
  // Protected from inherited entries: full access for the owner alone.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)",
                                                            SDDL_REVISION_1, &descriptor, nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  const bool made = CreateDirectoryW(W(path).c_str(), &attributes) != 0;
  LocalFree(descriptor);
  return made;
}

std::FILE *CreateNewFile(const std::string &path) {
  HANDLE handle = CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE *file = _fdopen(fd, "wb");
  if (!file) _close(fd);
  return file;
}

bool IsOwnFolder(const std::string &path) {
  HANDLE handle = OpenLevel(path, READ_CONTROL | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool own = KindOf(handle) == LevelKind::Folder;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (own)
    own = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
          owner && IsProcessOwner(owner);
  if (descriptor) LocalFree(descriptor);
  CloseHandle(handle);
  return own;
}

LevelKind HeldFolders::Hold(const std::string &path) {
  // No delete sharing: while the handle is open the level cannot be
  // renamed, removed or replaced, nor can a folder above it be renamed.
  HANDLE handle = OpenLevel(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return LevelKind::Missing;
    return IsLink(path) ? LevelKind::Link : LevelKind::Other;
  }
  const LevelKind kind = KindOf(handle);
  if (kind == LevelKind::Folder)
    handles_.push_back(reinterpret_cast<intptr_t>(handle));
  else
    CloseHandle(handle);
  return kind;
}

bool HeldFolders::PinsNames() { return true; }

void HeldFolders::ReleaseAll() {
  for (intptr_t handle : handles_) CloseHandle(reinterpret_cast<HANDLE>(handle));
  handles_.clear();
}

bool RemoveLink(const std::string &path) {
  const DWORD a = Attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  // A junction or a link to a directory is removed as a directory; the
  // folder it points to is not entered.
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(W(path).c_str()) != 0
                                        : DeleteFileW(W(path).c_str()) != 0;
}

std::FILE *OpenFile(const std::string &path, const char *mode) {
  return _wfopen(W(path).c_str(), WidePath::FromUtf8(mode).c_str());
}

int OpenForReading(const std::string &path) {
  return _wopen(W(path).c_str(), _O_RDONLY | _O_BINARY);
}

void CloseDescriptor(int descriptor) { _close(descriptor); }

std::string CurrentDirectory() {
  DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return std::string();
  std::vector<wchar_t> buffer(length + 1);
  DWORD written = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (written == 0 || written >= buffer.size()) return std::string();
  return WidePath::ToUtf8(std::wstring(buffer.data(), written));
}

bool ListDirectory(const std::string &path, std::vector<DirEntry> &entries) {
  entries.clear();
  std::string pattern = path;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(W(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // A drive root has no "." and "..": nothing found there means empty.
    return GetLastError() == ERROR_FILE_NOT_FOUND && DirectoryExists(path);
  }
  do {
    std::string name = WidePath::ToUtf8(found.cFileName);
    if (name == "." || name == "..") continue;
    entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (FindNextFileW(search, &found));
  bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete;
}

WrittenFile::~WrittenFile() { Close(); }

bool WrittenFile::Create(const std::string &path) {
  Close();
  // DELETE access lets the handle rename the file; sharing as fopen does.
  HANDLE handle =
      CreateFileW(W(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(handle);
  path_ = path;
  return true;
}

bool WrittenFile::CreateNew(const std::string &path, const std::string &) {
  Close();
  // CREATE_NEW fails on any name that is there, a link included: it is
  // never followed.
  HANDLE handle =
      CreateFileW(W(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(handle);
  path_ = path;
  return true;
}

bool WrittenFile::Rewind() {
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  return handle_ != kClosed &&
         SetFilePointer(handle, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
         SetEndOfFile(handle);
}

bool WrittenFile::Write(const void *data, size_t n) {
  const char *bytes = static_cast<const char *>(data);
  while (n > 0) {
    const DWORD piece = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), bytes, piece, &written, nullptr) ||
        written == 0)
      return false;
    bytes += written;
    n -= written;
  }
  return true;
}

namespace {
// The system's own form of a full path ("\??\C:\..."), which a rename
// through a handle takes as it is on every version; empty for a path that
// is not on a drive.
std::wstring SystemPathForRename(const std::string &path) {
  const std::wstring wide = W(path);
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return std::wstring();
  std::vector<wchar_t> full(length + 1);
  const DWORD got =
      GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (got == 0 || got >= full.size()) return std::wstring();
  std::wstring result(full.data(), got);
  if (result.compare(0, 4, L"\\\\?\\") == 0) result.erase(0, 4);
  if (result.size() < 3 || result[1] != L':' || result[2] != L'\\') return std::wstring();
  return L"\\??\\" + result;
}
}  // namespace

bool WrittenFile::CloseAs(const std::string &to) {
  if (handle_ == kClosed) return false;
  if (IsLink(to)) {
    Close();
    return false;
  }
  const std::wstring target = SystemPathForRename(to);
  if (!target.empty()) {
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    FILE_RENAME_INFO *rename = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), rename->FileName);
    rename->FileName[target.size()] = L'\0';
    if (SetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), FileRenameInfo, rename,
                                   static_cast<DWORD>(buffer.size())))
      return Close();
  }
  // A system that does not rename through a handle: by name, once closed.
  if (!Close()) return false;
  return RenamePath(path_, to, true);
}

bool WrittenFile::Close() {
  if (handle_ == kClosed) return true;
  const bool closed = CloseHandle(reinterpret_cast<HANDLE>(handle_)) != 0;
  handle_ = kClosed;
  return closed;
}

std::string FindIgnoringCase(const std::string &path) {
  // The file system compares names without regard to case already.
  return PathExists(path) ? path : std::string();
}

}  // namespace FileOps
