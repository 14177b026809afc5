/*
 * Holds the installer's built-in key and text pairs and looks texts up by key. It also turns a
 * table text's backslash escapes into the characters they stand for. The texts are kept exactly as
 * a string table would hold them. FindBuiltInText returns them still escaped, and
 * UnescapeTableText is the separate step that makes them showable.
 */
#include "Setup/BuiltInTexts.h"

#include "Strings/TextUtil.h"

namespace {

// The C++ literals carry the table's own escapes, so "\\n" is a backslash followed by n and not a
// newline. Likewise "C:\\\\Games" holds two backslashes, which UnescapeTableText turns into one.
// The entries must stay in the order BuiltInTexts reports.
const BuiltInText kTexts[] = {
    {"SETUP_STR_APP_NAME", "%0 Setup"},
    {"SETUP_STR_NO_ACCESS", "You have no access rights to install the application."},
    {"SETUP_STR_NOT_ENOUGH_SPACE", "Not enough memory to install %0. Continue anyway?"},
    // The directory page's refusal; the key above is the memory question.
    {"SETUP_STR_NOT_ENOUGH_DISK_SPACE",
     "Not enough disk space to install %0.\\nChoose a folder on a drive with more free space."},
    {"SETUP_STR_ALREADY_INSTALLED", "%0 is already installed. Install it again?"},
    {"SETUP_STR_RESULT_INTERERR", "Application cannot be installed."},
    {"SETUP_STR_RESULT_CANCELUSER", "Setup canceled."},
    {"SETUP_STR_RESULT_ERROR", "Setup encountered an error.\\nApplication may not work properly."},
    {"SETUP_STR_RESULT_RESTART", "Setup needs to restart your computer. Restart now?"},
    {"SETUP_STR_RESULT_DIRECTX_ERROR",
     "Direct X could not be installed.\\nThe game may not run properly."},
    {"SETUP_STR_ERR_FILE_NOT_FOUND", "File not found:\\n%1"},
    {"SETUP_STR_ERR_FILE_READ", "File read error:\\n%1"},
    {"SETUP_STR_UNABLE_CREATE_PATH", "Cannot create directory.\\n%1"},
    {"SETUP_STR_ERR_CREATE_FILE", "Cannot create file.\\n%1"},
    {"SETUP_STR_ERR_FILE_WRITE", "Cannot write file.\\n%1\\nMaybe there is no space left on disk?"},
    {"SETUP_STR_ERR_FILE_CRC", "File copy error (CRC does not match).\\n%1"},
    {"SETUP_STR_BIN_FILE_NOT_FOUND",
     "A data file of the package is missing.\\nPlace all its setup*.bin files beside the setup "
     "program."},
    {"SETUP_STR_EARLIER_RUN_UNDONE",
     "An earlier installation of %0 was interrupted. The changes it had made have been undone."},
    {"SETUP_STR_ANOTHER_RUN",
     "Another installation is running: %1.\\nStart this one again once it has ended."},
    {"SETUP_STR_NO_JOURNAL",
     "Setup cannot record its changes in %1, so an interrupted installation could not be undone. "
     "Nothing more is changed."},
    // The product's uninstaller: "%0" is the product's title, "%1" a path.
    {"SETUP_STR_UNINSTALL_CAPTION", "Uninstall %0"},
    {"SETUP_STR_UNINSTALL_ASK", "Remove %0 and all of its components?"},
    {"SETUP_STR_UNINSTALL_REMOVING", "Removing %0..."},
    {"SETUP_STR_UNINSTALL_CANCEL", "Cancel"},
    {"SETUP_STR_UNINSTALL_CLOSE", "Close"},
    {"SETUP_STR_UNINSTALL_DONE", "%0 was removed."},
    {"SETUP_STR_UNINSTALL_PARTLY", "%0 was removed, except for:"},
    {"SETUP_STR_UNINSTALL_FAILED", "Some parts of %0 could not be removed:"},
    {"SETUP_STR_UNINSTALL_CANCELLED",
     "The removal of %0 was cancelled. Start the uninstaller again to remove the rest."},
    {"SETUP_STR_UNINSTALL_NO_LOG",
     "The installation log %1 cannot be read, so nothing was removed."},
    {"SETUP_STR_UNINSTALL_REFUSED", "%1 (not removed: it lies outside what the installation made)"},
    {"SETUP_STR_UNINSTALL_NOT_REMOVED", "%1 (could not be removed)"},
    {"SETUP_STR_UNINSTALL_SYSTEM_FOLDER",
     "The installation log lies in %1, a folder of the system's, so nothing was removed."},
    {"SETUP_STR_UNINSTALL_IN_USE", "%1 (not removed: another program is using it)"},
    {"SETUP_STR_UNINSTALL_DENIED", "%1 (not removed: access is denied)"},
    {"SETUP_STR_UNINSTALL_RETRY",
     "Close the programs that use these files, then choose Retry. Cancel leaves %0 in the list "
     "of installed programs, so that you can remove the rest later."},
    {"SETUP_STR_UNINSTALL_FILES_LEFT",
     "Some files of %0 are still there. %0 stays in the list of installed programs: close the "
     "programs that use them and start the uninstaller again."},
    {"SETUP_STR_UNINSTALL_FOLDER_LEFT", "%1 (left: it holds files that were not installed)"},
    {"SETUP_STR_UNINSTALL_KEY_LEFT", "%1 (left: other programs keep keys in it)"},
    {"SETUP_STR_UNINSTALL_BAD_LINE", "%1 (a line of the installation log that could not be read)"},
    {"SETUP_STR_LINK_IN_DESTINATION",
     "A link inside the installation folder leads elsewhere; Setup does not write through "
     "it:\\n%1"},
    {"SETUP_STR_UNINSTALL_THROUGH_LINK", "%1 (not removed: a folder on its way has become a link)"},
    {"SETUP_STR_UNINSTALL_COPY_LEFT", "%1 (the uninstaller's temporary copy could not be removed)"},
    {"SETUP_STR_UNINSTALL_BUSY",
     "Another installation or removal in %1 is running, so nothing was removed. Start the "
     "uninstaller again once it has ended."},
    {"SETUP_STR_UNINSTALL_FOLDER_LINK",
     "The installation folder %1 is a link, so nothing was removed."},
    {"SETUP_STR_PATH_OUTSIDE", "The package names a file outside the installation folder:\\n%1"},
    {"SETUP_STR_CANCEL_SETUP_VERIFY", "Abort setup?"},
    {"SETUP_STR_PLEASE_SELECT_DIRECTORY", "Select %0 directory"},
    // A destination folder that cannot be used; "%1" is the folder as given.
    {"SETUP_STR_FOLDER_RELATIVE",
     "The folder %1 is not a full path.\\nGive the whole path, beginning with its drive (such as "
     "C:\\\\Games)."},
    {"SETUP_STR_FOLDER_NETWORK",
     "The folder %1 is on a network share.\\nChoose a folder on a drive of this computer."},
    {"SETUP_STR_FOLDER_DEVICE", "%1 names a device, not a folder.\\nChoose another folder."},
    {"SETUP_STR_FOLDER_NO_DRIVE",
     "The drive of the folder %1 does not exist.\\nChoose a folder on a drive of this computer."},
    {"SETUP_STR_FOLDER_BAD_NAME",
     "The folder %1 holds a name that cannot be used: .., a name ending in a dot or a blank, or "
     "one of the characters < > : | ? * and the quotation mark."},
    {"SETUP_STR_FOLDER_TOO_LONG", "The folder %1 is too long.\\nChoose a shorter one."},
    // /VERIFY and /REPAIR: "%1" a number of files, "%2" their list.
    {"SETUP_STR_VERIFY_NO_FOLDER",
     "The installation folder of %0 is not known.\\nName it with /D=FOLDER."},
    {"SETUP_STR_VERIFY_ALL_RIGHT", "All %1 files of %0 are intact."},
    {"SETUP_STR_VERIFY_DAMAGED",
     "%1 files of %0 are damaged or missing:\\n%2\\nRun the installer with /REPAIR to copy them "
     "again from the package."},
    {"SETUP_STR_REPAIR_DONE",
     "%1 files of %0 were copied again from the package; all are intact now."},
    {"SETUP_STR_DIRECTX_NOT_FOUND", "( not found )"},
    {"SETUP_STR_OPEN_AL_ERROR", "Unable to start the OpenAL installer."},
    {"SETUP_STR_OPEN_AL_ERROR_PATH", "The OpenAL installer is missing from the package."},
    {"SETUP_INSERT_CDROM", "Please insert CD labelled:"},
    {"SETUP_DIALOG_CANCEL", "Cancel"},
    {"SETUP_RESULTOK_TITLE", "%0 Setup"},
    {"SETUP_RESULTOK_MESSAGE", "Application was installed successfully."},
    {"SETUP_RESULTOK_OK", "OK"},
    {"SETUP_WIZARD_ALL_USERS_TITLE", "%0 Setup"},
    {"SETUP_WIZARD_ALL_USERS", "Install for all users"},
    {"SETUP_WIZARD_ALL_USERS_INFO",
     "Installed for all users, %0 appears in the Start menu and on the desktop of everyone who "
     "uses this computer. Otherwise only you see its shortcuts."},
    // The licence page ("Q:license:FILE") and its refusal without a player.
    {"SETUP_WIZARD_LICENSE_TITLE", "%0 Setup"},
    {"SETUP_WIZARD_LICENSE_MESSAGE",
     "Please read the licence agreement. You must accept it to install %0."},
    {"SETUP_WIZARD_LICENSE_ACCEPT", "I &accept the terms of the licence agreement"},
    {"SETUP_STR_LICENSE_NOT_ACCEPTED",
     "%0 can only be installed once its licence agreement is accepted. To install it without "
     "the wizard, add /ACCEPTLICENSE to the command line."},
    {"SETUP_STR_LICENSE_MISSING", "The licence agreement cannot be read:\\n%1"},
    // The language question before the wizard ("Q:language:ask").
    {"SETUP_LANGUAGE_TITLE", "%0 Setup"},
    {"SETUP_LANGUAGE_MESSAGE", "Choose the language of the installation:"},
    {"SETUP_LANGUAGE_OK", "OK"},
    // The directory page's desktop box ("Q:desktop:ask").
    {"SETUP_WIZARD_DESKTOP", "Create a &desktop shortcut"},
    {"SETUP_WIZARD_DIR_TITLE", "%0 Setup"},
    {"SETUP_WIZARD_DIR_MESSAGE", "%0 directory:"},
    {"SETUP_WIZARD_DIR_CHANGE", "&Change dir"},
    // The space line under the folder box: "%1" the space needed, "%2" the
    // drive, "%3" its free space, each size through the unit texts below.
    {"SETUP_WIZARD_DIR_SPACE", "Space needed: %1 \xE2\x80\x94 free on %2 %3"},
    {"SETUP_WIZARD_DIR_SPACE_NEEDED", "Space needed: %1"},
    {"SETUP_WIZARD_SIZE_MB", "%1 MB"},
    {"SETUP_WIZARD_SIZE_GB", "%1 GB"},
    {"SETUP_WIZARD_DECIMAL_MARK", "."},
    {"SETUP_WIZARD_DRX_TITLE", "%0 Setup"},
    {"SETUP_WIZARD_DRX_MESSAGE1", "This application requires Direct X 8."},
    {"SETUP_WIZARD_DRX_MESSAGE2", "Current Direct X version:"},
    {"SETUP_WIZARD_DRX_DETECT", "Direct X - current version"},
    {"SETUP_WIZARD_DRX_SETUP", "Install &Direct X  (ver 8)"},
    {"SETUP_WIZARD_STP_TITLE", "%0 Setup"},
    {"SETUP_WIZARD_STP_MESSAGE", "Copying files"},
    {"SETUP_WIZARD_STP_SOURCE", "Source:"},
    {"SETUP_WIZARD_STP_DESTINATION", "Destination:"},
    {"SETUP_WIZARD_STP_COPY_FROM", "copy from"},
    {"SETUP_WIZARD_STP_COPY_TO", "copy to"},
    // The copy page's estimate: "%1" whole minutes, or seconds below one.
    {"SETUP_WIZARD_STP_REMAINING_MIN", "Remaining: about %1 min"},
    {"SETUP_WIZARD_STP_REMAINING_SEC", "Remaining: about %1 s"},
};

}  // namespace

const BuiltInText* BuiltInTexts(size_t& count) {
  // The count comes from the array itself, so adding or removing an entry needs no other change.
  count = sizeof kTexts / sizeof kTexts[0];
  return kTexts;
}

bool FindBuiltInText(const std::string& key, std::string& text) {
  // A linear scan in table order that ignores case, so for any duplicated key the first entry
  // wins.
  for (const BuiltInText& entry : kTexts)
    if (EqualsNoCase(key, entry.key)) {
      // The text is handed back escaped, as stored; on a miss, text is left untouched.
      text = entry.text;
      return true;
    }
  return false;
}

std::string UnescapeTableText(const std::string& raw) {
  // Pairs of the character after the backslash and what it stands for.
  static const char kEscapes[] = "\"\"''\\\\n\nr\rt\t";
  std::string text;
  // Unescaping only ever shortens the text, so the input's size is enough room.
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char* escape = nullptr;
    // A backslash at the very end has nothing after it and is copied as is.
    if (raw[i] == '\\' && i + 1 < raw.size())
      for (const char* pair = kEscapes; *pair && !escape; pair += 2)
        if (*pair == raw[i + 1]) escape = pair;
    // A known pair writes its character and skips the one after the backslash. For example,
    // backslash, backslash, n gives one backslash and then a plain n.
    if (escape) {
      text += escape[1];
      ++i;
    } else {
      // Here an unknown escape keeps its backslash, and the character after it is handled on the
      // next pass.
      text += raw[i];
    }
  }
  return text;
}
