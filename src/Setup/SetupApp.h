#pragma once
// The application object: start-up (language, string table, title) and the
// loop that runs the installation steps.
#include <string>
#include <vector>

#include "Setup/SetupObject.h"

class CSetupApp {
 public:
  CSetupApp(const SetupServices& services, ISetupWindows* windows);

  // Runs the whole installation: the language and its texts, the title,
  // then every step to the end. arguments: the command-line arguments after
  // the program name (one names the package module). The run's result.
  int32_t Run(const std::vector<std::string>& arguments);

  // Chooses the run's language from the user's language and loads the string table
  // "global" from setup.csv beside the installer or from the SETUP.CSV
  // resource.
  void LoadLanguageAndStrings();
  // The player picked this language (a table column) before the wizard:
  // the table and the title again, in it.
  void SwitchLanguage(const std::string& name);

  // The message boxes' caption: the text of SETUP_STR_APP_NAME, whose "%0"
  // the script's A line replaces by the application name.
  std::string appTitle;
  // A language named on the command line, used instead of the user's; empty
  // for the user's.
  std::string languageChoice;
  CSetupObject setup;

 private:
  const SetupServices services_;
};
