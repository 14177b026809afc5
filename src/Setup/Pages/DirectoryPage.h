#pragma once
// The directory page: where to install, the folder browser's texts, and
// what Next accepts (a directory, and room for the product on its drive).
#include <cstdint>
#include <string>

#include "Setup/Pages/PageViews.h"

class CSetupObject;
struct SetupModel;

// The path with a final separator and the product folder appended
// ("D:\Games" gives "D:\Games\Vantor").
std::string AppendProductFolder(const SetupModel& model, const std::string& path);

// Bytes the destination drive must have free: the product's size and a
// tenth more, plus 10 MiB.
uint64_t NeededSpace(int64_t totalSize);

// A byte count as the player reads it: whole megabytes below a gigabyte,
// gigabytes with one decimal above, in the units and decimal mark of the
// run's language.
std::string SizeText(const CSetupObject& setup, uint64_t bytes);

class DirectoryPageLogic {
 public:
  // The longest directory the box takes, as the system's paths (the
  // command line and the script may give longer ones).
  static constexpr size_t kMaxPathText = 260;

  DirectoryPageLogic(CSetupObject& setup, IDirPageView& view);

  // Page initialization: the directory without its final separator, and the
  // page picture.
  void Init();
  // The change button: the folder the browser starts at.
  std::string BrowseStart();
  // What the browser's status line shows for a selected folder.
  std::string BrowseStatus(const std::string& folder) const;
  // The user confirmed a folder: the product folder goes below it.
  void Browsed(const std::string& folder);
  // The folder box changed (typed or browsed): the space line follows it.
  void PathChanged();
  // The space line for a folder as typed: what the product needs and, for
  // a folder on a drive that answers, what that drive has free.
  std::string SpaceText(const std::string& typed) const;
  // Next: true when the page may be left; otherwise the reason was shown.
  // The folder is stored in its canonical form (Strings/WindowsPath.h).
  bool Next();
  // The last Next refused the folder itself (a share, a device, no drive,
  // not a full path), not the room on its drive: no later try can use it.
  bool FolderRefused() const { return folderRefused_; }

  const std::string& PathText() const { return pathText_; }

 private:
  CSetupObject& setup_;
  IDirPageView& view_;
  std::string pathText_;
  bool folderRefused_ = false;
};
