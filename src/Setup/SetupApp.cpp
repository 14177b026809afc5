/*
 * CSetupApp drives one run. Run picks the language, loads that language's string table and sets
 * the title, then calls the setup object's Step until it returns false and hands back its result.
 * SwitchLanguage repeats the table and title work for a language the player picks.
 */
#include "Setup/SetupApp.h"

#include "Os/FileOps.h"
#include "Setup/Language.h"
#include "Setup/Localization.h"
#include "Strings/TextUtil.h"

namespace {
const char kTableFile[] = "setup.csv";
const char kTableResource[] = "SETUP.CSV";
}  // namespace

CSetupApp::CSetupApp(const SetupServices& services, ISetupWindows* windows)
    : setup(services, windows, this), services_(services) {}

int32_t CSetupApp::Run(const std::vector<std::string>& arguments) {
  // Only a single argument is read, as the package module; any other count leaves the module as it
  // was.
  if (arguments.size() == 1) setup.Package().commandLineModule = arguments[0];
  LoadLanguageAndStrings();
  appTitle = setup.LocalizedText("SETUP_STR_APP_NAME");
  while (setup.Step()) {
  }
  return setup.result;
}

void CSetupApp::SwitchLanguage(const std::string& name) {
  languageChoice = name;
  LoadLanguageAndStrings();
  appTitle = setup.LocalizedText("SETUP_STR_APP_NAME");
  // By the time of a switch the A line may already have run, so the name goes in here; Run leaves
  // "%0" for the A line to replace.
  ReplaceAll(appTitle, "%0", setup.run.appName);
}

void CSetupApp::LoadLanguageAndStrings() {
  const LanguageInfo* chosen = LanguageNamed(languageChoice);
  const LanguageInfo& language =
      chosen ? *chosen : LanguageFor(services_.system->UserDefaultLanguage());
  setup.run.languageName = language.name;
  setup.run.langSuffix = language.suffix;
  setup.run.languageChosen = chosen != nullptr;
  ITextSource* source = GTextSource();
  // Without a text source the language is still recorded, but no table is loaded.
  if (!source) return;
  services_.messageBoxes->BeginWaitCursor();
  // The package's own table first; one beside the package only when it
  // carries none (a disc whose files lie loose).
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (setup.Package().LoadResourceData(kTableResource, data, size)) {
    source->LoadGlobalTableFromMemory(data, size, setup.run.languageName);
  } else {
    const std::string beside = setup.Package().SourceFolder() + kTableFile;
    if (FileOps::FileExists(beside)) source->LoadGlobalTable(beside, setup.run.languageName);
  }
  services_.messageBoxes->EndWaitCursor();
}
