#include "Setup/CopyPreparation.h"

#include <string_view>

#include "Setup/RollbackJournal.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace {
using WindowsPath::IsSeparator;

// The form under which names are compared.
std::string NameKey(const std::string& path) { return WindowsPath::CompareKey(path); }

// What a derived name adds to the name it is made from (".setup-new",
// ".setup-backup"), in the form of a key.
constexpr std::string_view kDerivedMark = ".SETUP-";
}  // namespace

std::string CopyPreparation::FolderAbove(const std::string& installDir) {
  std::string folder = SetWithoutTrailingSlash(installDir);
  const size_t cut = folder.find_last_of("\\/");
  if (cut != std::string::npos) folder.erase(cut);
  return folder;
}

bool CopyPreparation::MakeFolders(const std::string& full, const std::string& trusted, bool guarded,
                                  std::vector<std::string>& walked) {
  linkFound_.clear();
  // The first separator belongs to the root ("C:\", "/", "\\server").
  size_t first = full.find_first_of("\\/");
  if (first == std::string::npos) return true;
  if (first + 1 < full.size() && IsSeparator(full[first + 1])) ++first;
  std::vector<std::string> levels;
  for (size_t i = first + 1; i < full.size(); ++i)
    if (IsSeparator(full[i]) && !IsSeparator(full[i - 1])) levels.push_back(full.substr(0, i));
  if (first + 1 < full.size() && !IsSeparator(full.back())) levels.push_back(full);
  const std::string trustedKey = NameKey(SetWithoutTrailingSlash(trusted));
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string& level = levels[i];
    // A folder seen or made earlier in this run is not asked about again:
    // thousands of files in a few folders would ask the same each time.
    // Where a folder is not held in place (natively), a level inside the
    // destination is checked again for each file: a link may have taken its
    // place since.
    const std::string key = NameKey(level);
    const bool checked = guarded && key.size() > trustedKey.size() + 1 &&
                         key.compare(0, trustedKey.size(), trustedKey) == 0 &&
                         (trustedKey.empty() || key[trustedKey.size()] == '\\');
    if (!knownFolders_.count(key) || (checked && !FileOps::HeldFolders::PinsNames())) {
      auto look = [&] {
        if (checked) return heldFolders_.Hold(level);
        return FileOps::DirectoryExists(level) ? FileOps::LevelKind::Folder
                                               : FileOps::LevelKind::Missing;
      };
      FileOps::LevelKind kind = look();
      bool made = false;
      if (kind == FileOps::LevelKind::Missing) {
        journal_.CreatedFolder(level);  // recorded first: a killed run must undo it
        // What was made is looked at too: a link may take its place at once.
        made = FileOps::MakeDirectory(level);
        kind = look();
      }
      if (kind == FileOps::LevelKind::Link) {
        linkFound_ = level;
        return false;
      }
      if (kind == FileOps::LevelKind::Folder) {
        knownFolders_.insert(key);
        if (made) madeFolders_.insert(key);
      } else if (i > 0 && !FileOps::DirectoryExists(levels[i - 1])) {
        // A parent that is missing cannot be helped; other failures are passed over.
        return false;
      }
    }
    walked.push_back(level);
  }
  return true;
}

bool CopyPreparation::IsFresh(const std::string& destination, const std::string& temporary) const {
  const std::string key = NameKey(destination);
  const size_t cut = key.find_last_of('\\');
  return cut != std::string::npos && madeFolders_.count(key.substr(0, cut)) != 0 &&
         !claimedNames_.MayHold(key) && !claimedNames_.MayHold(NameKey(temporary));
}

bool CopyPreparation::NameIsFree(const std::string& destination) const {
  // Its own name, or one made from it by a suffix (".setup-new",
  // ".setup-backup"), in use by a file in hand would let two files meet.
  const std::string key = NameKey(destination);
  return !claimedNames_.MayHold(key) && !derivedFrom_.MayHold(key);
}

void CopyPreparation::Claim(const std::string& name) {
  const std::string key = NameKey(name);
  claimedNames_.Add(key);
  for (size_t at = key.find(kDerivedMark); at != std::string::npos;
       at = key.find(kDerivedMark, at + 1))
    derivedFrom_.Add(std::string_view(key).substr(0, at));
}

void CopyPreparation::Forget() {
  heldFolders_.ReleaseAll();
  knownFolders_.clear();
  madeFolders_.clear();
  claimedNames_.Clear();
  derivedFrom_.Clear();
}
