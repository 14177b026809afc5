// The installer's temporary directory: the banks stored as data resources
// are unpacked into it, and it is removed at the end.
#include <cstdio>
#include <string>
#include <vector>

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Package/ContainedPath.h"
#include "QStream/FileBuffer.h"
#include "QStream/QBank.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace {
constexpr size_t kMaxOutputPath = 1023;

// Creates every directory on the way to the file; failures (existing
// directories among them) are ignored.
void CreateDirectoriesFor(const std::string& path) {
  const size_t last = path.find_last_of("\\/");
  if (last == std::string::npos) return;
  for (size_t i = 1; i < last; ++i)
    if (WindowsPath::IsSeparator(path[i])) FileOps::MakeDirectory(path.substr(0, i));
  FileOps::MakeDirectory(path.substr(0, last));
}
}  // namespace

std::string CSetupObject::TempDirFor(const std::string& name) const {
  std::string path;
  if (!services_.system->TempPath(path)) return std::string();
  // A name of this run alone: a folder or link planted under a name that
  // can be guessed must never receive the support files.
  return path + name + " - Installer." + runToken_;
}

void CSetupObject::RemoveLeftTempDirs() {
  std::string temp;
  if (!services_.runLocks || !services_.system->TempPath(temp)) return;
  const std::string prefix = run.appName + " - Installer.";
  std::vector<FileOps::DirEntry> entries;
  if (run.appName.empty() || !FileOps::ListDirectory(temp, entries)) return;
  for (const auto& entry : entries) {
    // "<product> - Installer." and a run token: other names are not ours.
    const std::string& name = entry.name;
    if (entry.isLink || name.size() != prefix.size() + runToken_.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos ||
        name.compare(prefix.size(), std::string::npos, runToken_) == 0)
      continue;
    // Made by a run of this user, not planted by a program with fewer rights.
    const std::string path = temp + name;
    if (!FileOps::IsOwnFolder(path)) continue;
    GAppFrame()->LogF("Removing the temporary folder a killed run left: %s", path.c_str());
    RemoveTree(path, true);
  }
}

std::string CSetupObject::SupportFile(const std::string& name, Beside beside) {
  ExtractSupportFiles();
  const std::string folder = SupportFolder();
  // The package's bank keeps its names in lower case; Windows finds them in
  // any case, and so does this.
  if (!folder.empty()) {
    const std::string found = FileOps::FindIgnoringCase(folder + "\\" + name);
    if (!found.empty() && FileOps::FileExists(found)) return found;
  }
  if (beside == Beside::LooseDiscOnly && CarriesScript()) return std::string();
  return SetWithTrailingSlash(sourceDir) + name;
}

void CSetupObject::ExtractResourceBank(const std::string& resourceName) {
  const std::string target = SupportFolder();
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (!LoadResourceData(resourceName, data, size)) return;
  // Made fresh, for its owner alone; what is already there is not ours.
  if (!FileOps::DirectoryExists(target) || FileOps::IsLink(target)) {
    if (!FileOps::MakePrivateDirectory(target)) {
      GAppFrame()->ErrorF("Cannot make the temporary folder %s", target.c_str());
      return;
    }
  }
  QFBank bank;
  if (bank.OpenFromBuffer(RefPtr<IFileBuffer>(new FileBufferFromMemory(data, size))) &&
      bank.LoadHeader()) {
    std::vector<std::string> names;
    bank.ForEachEntry([&](const BankEntry& entry) { names.push_back(entry.name.Str()); });
    std::vector<char> block(4096);
    for (const std::string& name : names) {
      if (!ContainedPath::IsContained(name)) {
        GAppFrame()->WarningF("Bank %s: entry %s would leave the temporary directory; not written",
                              resourceName.c_str(), name.c_str());
        continue;
      }
      QIFStreamB in;
      in.Open(bank, name.c_str());
      const std::string output = (target + "\\" + name).substr(0, kMaxOutputPath);
      CreateDirectoriesFor(output);
      // Never through a link, never over a file that is there already.
      FILE* out = FileOps::CreateNewFile(output);
      if (!out) continue;  // its user falls back or fails in its own way
      for (;;) {
        const int32_t n = in.Read(block.data(), static_cast<int32_t>(block.size()));
        if (n > 0) std::fwrite(block.data(), 1, static_cast<size_t>(n), out);
        if (n < static_cast<int32_t>(block.size())) break;
      }
      std::fclose(out);
    }
  }
  bank.Close();
  supportFilesExtracted = true;
}

void CSetupObject::ExtractSupportFiles() {
  if (!supportFilesExtracted) ExtractResourceBank("SETUP_3RD_PARTY_AND_DATA");
  supportFilesExtracted = true;
}

void CSetupObject::ExtractDirectXInstaller() { ExtractResourceBank("DIRECTX_INSTALLER"); }

void CSetupObject::RemoveTree(const std::string& path, bool removeRoot) {
  if (path.empty()) return;
  if (FileOps::IsLink(path)) {
    if (removeRoot) FileOps::RemoveLink(path);
    return;
  }
  std::vector<FileOps::DirEntry> entries;
  if (FileOps::ListDirectory(path, entries)) {
    for (const auto& entry : entries) {
      const std::string child = path + "\\" + entry.name;
      // A link or junction goes itself; what it points to is not ours.
      if (FileOps::RemoveLink(child)) continue;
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
    FileOps::RemoveEmptyDirectory(path);
  }
}
