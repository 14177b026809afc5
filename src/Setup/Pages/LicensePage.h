#pragma once
// The licence page ("Q:license:FILE"): the text the player reads before
// choosing a folder, and what an install without a player needs instead.
#include <string>

class CSetupObject;

struct LicenseText {
  std::string text;  // UTF-8 with CR LF line ends, or the RTF as written
  bool rtf = false;
};

// The script's licence file with "%L" as the run's language suffix, else the
// form without one (the English text); read only from the package's own
// support files when the package carries its script. "" when neither is there.
std::string LicenseFilePath(CSetupObject& setup);

// Brings the bytes of a .txt licence to UTF-8 with CR LF line ends: UTF-16
// (either byte order) with its mark, or UTF-8 with or without one.
std::string DecodeLicenseText(const std::string& bytes);

// Reads the licence for the page; false after a message that names the
// file (the run's result an error).
bool LoadLicense(CSetupObject& setup, LicenseText& license);

// An install without a player goes on past a licence only when the command
// line accepted it (/ACCEPTLICENSE); otherwise a message names the switch,
// the result is an internal error (exit status 1) and false is returned.
bool LicenseAcceptedUnattended(CSetupObject& setup);
