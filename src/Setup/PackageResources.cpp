// The installer's temporary directory and its removal.
#include <string>
#include <vector>

#include "Platform/FileOps.h"
#include "Setup/SetupObject.h"

std::string CSetupObject::TempDirFor(const std::string& name) const {
  std::string path;
  if (!services_.system->TempPath(path)) return std::string();
  return path + name + " - Installer";
}

void CSetupObject::RemoveTree(const std::string& path, bool removeRoot) {
  if (path.empty()) return;
  std::vector<FileOps::DirEntry> entries;
  if (FileOps::ListDirectory(path, entries)) {
    for (const auto& entry : entries) {
      const std::string child = path + "\\" + entry.name;
      if (entry.isDirectory) {
        RemoveTree(child, true);
      } else {
        FileOps::MakeWritable(child);
        FileOps::RemoveFile(child);
      }
    }
  }
  if (removeRoot) {
    FileOps::MakeWritable(path);
    FileOps::RemoveDirectory(path);
  }
}
