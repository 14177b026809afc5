/*
 * Drives the install-folder page: it shows the folder, the space the product needs and the free
 * space of the folder's drive, and it checks the folder before the wizard moves on. Init shows the
 * starting folder and picture, and each edit goes through PathChanged to refresh the space line.
 * Browsing appends the product's folder to whatever folder is picked. Next accepts the folder only
 * when CheckInstallFolder takes it and the drive reports enough room; it stores the canonical form
 * in installDir.
 */
#include "Setup/Pages/DirectoryPage.h"

#include <cstdio>

#include "Setup/InstallFolder.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"
#include "Strings/TextUtil.h"
#include "Strings/WindowsPath.h"

namespace {
// Spare room added on top of the scaled script total in NeededSpace.
constexpr uint64_t kSpareBytes = 10 * 1024 * 1024;
constexpr uint64_t kMegabyte = 1024 * 1024;
constexpr uint64_t kGigabyte = 1024 * kMegabyte;

// Fills %1 to %3 in a localized template; any part not given becomes empty.
std::string Filled(std::string text, const std::string& first, const std::string& second = "",
                   const std::string& third = "") {
  ReplaceAll(text, "%1", first);
  ReplaceAll(text, "%2", second);
  ReplaceAll(text, "%3", third);
  return text;
}
}  // namespace

std::string AppendProductFolder(const SetupModel& model, const std::string& path) {
  return WindowsPath::Join(path, model.productFolder);
}

// Adds a tenth to the script's total plus the spare room: 100 MB gives 110 MB + 10 MB = 120 MB. A
// total of zero or less needs the spare room alone.
uint64_t NeededSpace(int64_t totalSize) {
  const double size = totalSize > 0 ? static_cast<double>(totalSize) : 0.0;
  return static_cast<uint64_t>(size * 1.1 + static_cast<double>(kSpareBytes));
}

std::string SizeText(const CSetupObject& setup, uint64_t bytes) {
  char number[32];
  if (bytes < kGigabyte) {
    // Rounded up: "0 MB" free would read as a full drive.
    std::snprintf(number, sizeof number, "%llu",
                  static_cast<unsigned long long>((bytes + kMegabyte - 1) / kMegabyte));
    return Filled(setup.LocalizedText("SETUP_WIZARD_SIZE_MB"), number);
  }
  // From one gigabyte up, the size is shown in whole tenths, truncated rather than rounded: 1.5 GB
  // gives 15 tenths, printed as "1", the localized decimal mark and "5".
  const unsigned long long tenths = bytes / (kGigabyte / 10);
  std::snprintf(number, sizeof number, "%llu%s%llu", tenths / 10,
                setup.LocalizedText("SETUP_WIZARD_DECIMAL_MARK").c_str(), tenths % 10);
  return Filled(setup.LocalizedText("SETUP_WIZARD_SIZE_GB"), number);
}

DirectoryPageLogic::DirectoryPageLogic(CSetupObject& setup, IDirPageView& view)
    : setup_(setup), view_(view) {}

void DirectoryPageLogic::Init() {
  pathText_ = SetWithoutTrailingSlash(setup_.installDir);
  view_.SetPathText(pathText_);
  PathChanged();
  // The package's support files first (at its own size), then beside the
  // package (stretched).
  setup_.Package().ExtractSupportFiles();
  if (!view_.ShowPicture(setup_.Package().SupportFolder() + "\\setup.bmp", false))
    view_.ShowPicture(setup_.Package().sourceDir + "setup.bmp", true);
}

// The browse dialog starts from whatever is typed now, not from the last value set.
std::string DirectoryPageLogic::BrowseStart() {
  pathText_ = view_.PathText();
  return pathText_;
}

std::string DirectoryPageLogic::BrowseStatus(const std::string& folder) const {
  return AppendProductFolder(setup_, folder);
}

// An empty folder, which the dialog reports when nothing is picked, leaves the path as it is.
void DirectoryPageLogic::Browsed(const std::string& folder) {
  if (folder.empty()) return;
  pathText_ = AppendProductFolder(setup_, folder);
  view_.SetPathText(pathText_);
  PathChanged();
}

void DirectoryPageLogic::PathChanged() { view_.SetSpaceText(SpaceText(view_.PathText())); }

std::string DirectoryPageLogic::SpaceText(const std::string& typed) const {
  const std::string needed = SizeText(setup_, NeededSpace(setup_.totalSize));
  // Only a drive that answers is named: a half-typed or refused folder
  // still shows what the product needs.
  std::string folder;
  // The free space is looked up for the canonical folder, not the typed text.
  const bool usable = WindowsPath::CanonicalFolder(typed, WindowsPath::kHostHasPosixRoot, folder) ==
                      WindowsPath::FolderProblem::None;
  const std::string root = usable ? WindowsPath::DriveRoot(folder) : std::string();
  uint64_t freeBytes = 0;
  IDiskSpace* disk = setup_.Services().diskSpace;
  if (root.empty() || !disk || !disk->FreeBytes(SetWithTrailingSlash(folder), freeBytes))
    return Filled(setup_.LocalizedText("SETUP_WIZARD_DIR_SPACE_NEEDED"), needed);
  // Names the drive by the first two characters of its root, such as "C:".
  return Filled(setup_.LocalizedText("SETUP_WIZARD_DIR_SPACE"), needed, root.substr(0, 2),
                SizeText(setup_, freeBytes));
}

// Returns true only when the wizard may leave the page. A refused folder returns false with no
// message shown here; folderRefused_ records that case.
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
  // Free space exactly equal to the need is enough.
  if (known && freeBytes >= NeededSpace(setup_.totalSize)) return true;
  setup_.ShowMessage(setup_.LocalizedText("SETUP_STR_NOT_ENOUGH_DISK_SPACE"),
                     kMbOk | kMbIconExclamation);
  return false;
}
