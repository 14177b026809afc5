#include "Setup/Pages/DirectoryPage.h"

#include "Setup/InstallFolder.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace {
constexpr int64_t kSpareBytes = 10 * 1024 * 1024;
}

std::string AppendProductFolder(const CSetupObject& setup, const std::string& path) {
  return WindowsPath::Join(path, setup.productFolder);
}

int64_t NeededSpace(int64_t totalSize) {
  return static_cast<int64_t>(static_cast<double>(totalSize) * 1.1 + kSpareBytes);
}

DirectoryPageLogic::DirectoryPageLogic(CSetupObject& setup, IDirPageView& view)
    : setup_(setup), view_(view) {}

void DirectoryPageLogic::Init() {
  pathText_ = SetWithoutTrailingSlash(setup_.installDir);
  view_.SetPathText(pathText_);
  // The package's support files first (at its own size), then beside the
  // package (stretched).
  setup_.ExtractSupportFiles();
  if (!view_.ShowPicture(setup_.SupportFolder() + "\\setup.bmp", false))
    view_.ShowPicture(setup_.sourceDir + "setup.bmp", true);
}

std::string DirectoryPageLogic::BrowseStart() {
  pathText_ = view_.PathText();
  return pathText_;
}

std::string DirectoryPageLogic::BrowseStatus(const std::string& folder) const {
  return AppendProductFolder(setup_, folder);
}

void DirectoryPageLogic::Browsed(const std::string& folder) {
  if (folder.empty()) return;
  pathText_ = AppendProductFolder(setup_, folder);
  view_.SetPathText(pathText_);
}

bool DirectoryPageLogic::Next() {
  pathText_ = view_.PathText();
  folderRefused_ = false;
  std::string folder;
  switch (CheckInstallFolder(setup_, pathText_, folder)) {
    case FolderCheck::Empty:
      setup_.ShowMessage(setup_.LocalizedText("SETUP_STR_PLEASE_SELECT_DIRECTORY"),
                         kMbOk | kMbIconExclamation);
      return false;
    case FolderCheck::Refused:
      folderRefused_ = true;
      return false;
    case FolderCheck::Accepted:
      break;
  }
  // Kept in its one form: the destination lock, the logs and the
  // uninstaller compare it as text.
  setup_.installDir = folder;
  uint64_t freeBytes = 0;
  IDiskSpace* disk = setup_.Services().diskSpace;
  // No answer counts as too little room: installing blind could fail half-way.
  const bool known = disk && disk->FreeBytes(SetWithTrailingSlash(folder), freeBytes);
  if (known && freeBytes >= static_cast<uint64_t>(NeededSpace(setup_.totalSize))) return true;
  setup_.ShowMessage(setup_.LocalizedText("SETUP_STR_NOT_ENOUGH_SPACE"),
                     kMbOk | kMbIconExclamation);
  return false;
}
