#pragma once
// Whether a folder may receive the installation, by the one rule of
// Strings/WindowsPath.h and the drives this system has; the folder box,
// the command line (through the page) and the copy step all ask here.
#include <string>

class CSetupObject;

enum class FolderCheck {
  Accepted,  // folder holds the canonical form
  Empty,     // nothing given: the caller asks for a folder
  Refused,   // the reason was shown
};

// checkDrive: also refuse a drive the system does not list (the page's
// question; later steps keep the folder the page accepted).
FolderCheck CheckInstallFolder(CSetupObject& setup, const std::string& text, std::string& folder,
                               bool checkDrive = true);
