#pragma once
// A fresh directory for one test, removed with everything in it afterwards.
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The directory, with the platform's separator and no trailing separator.
  const std::string& Path() const { return path_; }
  // Path() + separator + relative (relative may use "/" or "\").
  std::string File(const std::string& relative) const;
  // Writes bytes to a file below the directory, creating parent directories.
  std::string Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;

 private:
  std::string path_;
};
