#pragma once
// Plain file and directory work outside the streams library. The POSIX side
// accepts "\" as a separator (as Wine does), so the installer's backslash
// paths work unchanged on Linux; a drive-letter prefix "X:" is not mapped.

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

// Reads a whole file into bytes; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

struct DirEntry {
  std::string name;
  bool isDirectory = false;
};
// Entries of a directory, without "." and ".."; false when it cannot be read.
bool ListDirectory(const std::string& path, std::vector<DirEntry>& entries);

}  // namespace FileOps
