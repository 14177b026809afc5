/*
 * Checks a typed installation folder. WindowsPath canonicalizes it into folder, an empty text
 * returns Empty without a message, and each recognized problem is shown and logged under its own
 * text key. With checkDrive set, a drive root that the drive service does not list is also
 * refused, and folder is cleared. Otherwise the canonical folder is accepted.
 */
#include "Setup/InstallFolder.h"

#include "Common/AppFrame.h"
#include "Setup/SetupObject.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace {

using WindowsPath::FolderProblem;

struct Refusal {
  FolderProblem problem;
  const char* key;
};
// Each problem maps to one message key. A problem not listed here, other than Empty, goes on to
// the drive check.
const Refusal kRefusals[] = {
    {FolderProblem::Relative, "SETUP_STR_FOLDER_RELATIVE"},
    {FolderProblem::NetworkShare, "SETUP_STR_FOLDER_NETWORK"},
    {FolderProblem::Device, "SETUP_STR_FOLDER_DEVICE"},
    {FolderProblem::BadName, "SETUP_STR_FOLDER_BAD_NAME"},
    {FolderProblem::TooLong, "SETUP_STR_FOLDER_TOO_LONG"},
};
const char kUnknownDriveKey[] = "SETUP_STR_FOLDER_NO_DRIVE";

// Roots are compared case-insensitively with a trailing slash added. Without a drive service,
// every drive counts as missing.
bool DriveExists(CSetupObject& setup, const std::string& root) {
  IDrives* drives = setup.Services().drives;
  if (!drives) return false;
  for (const std::string& known : drives->DriveRoots())
    if (EqualsNoCase(SetWithTrailingSlash(known), root)) return true;
  return false;
}

void Refuse(CSetupObject& setup, const char* key, const std::string& text) {
  std::string message = setup.LocalizedText(key);
  ReplaceAll(message, "%1", text);
  // %.300s caps the logged text at 300 characters, however long the typed folder is.
  GAppFrame()->ErrorF("Installation folder refused (%s): %.300s", key, text.c_str());
  setup.ShowMessage(message, kMbOk | kMbIconExclamation);
}

}  // namespace

FolderCheck CheckInstallFolder(CSetupObject& setup, const std::string& text, std::string& folder,
                               bool checkDrive) {
  const FolderProblem problem =
      WindowsPath::CanonicalFolder(text, WindowsPath::kHostHasPosixRoot, folder);
  if (problem == FolderProblem::Empty) return FolderCheck::Empty;
  for (const Refusal& refusal : kRefusals) {
    if (refusal.problem != problem) continue;
    Refuse(setup, refusal.key, text);
    return FolderCheck::Refused;
  }
  // A drive this system does not have: the files would go nowhere, or
  // natively into a folder named "C:" under the current one.
  const std::string root = WindowsPath::DriveRoot(folder);
  // A folder without a drive root, or a call with checkDrive false, skips this check.
  if (checkDrive && !root.empty() && !DriveExists(setup, root)) {
    Refuse(setup, kUnknownDriveKey, text);
    folder.clear();
    return FolderCheck::Refused;
  }
  return FolderCheck::Accepted;
}
