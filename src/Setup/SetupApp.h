#pragma once
// The application object: start-up (language, string table, title) and the
// loop that runs the installation steps.
#include <string>
#include <vector>

#include "Setup/SetupObject.h"

class CSetupApp {
 public:
  CSetupApp(const SetupServices& services, ISetupWindows* windows);

  // Runs the whole installation. arguments: the command-line arguments after
  // the program name. Always returns false (no message loop follows).
  bool InitInstance(const std::vector<std::string>& arguments);
  // Called once the sequence has ended; the process exit status.
  int ExitInstance();

  // Chooses the run's language from the user's language and loads the string table
  // "global" from setup.csv beside the installer or from the SETUP.CSV
  // resource.
  void LoadLanguageAndStrings();

  // The message boxes' caption: the text of SETUP_STR_APP_NAME, whose "%0"
  // the script's A line replaces by the application name.
  std::string appTitle;
  CSetupObject setup;

 private:
  const SetupServices services_;
};
