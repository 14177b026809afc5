#include "Setup/SetupApp.h"

#include <cstdio>

#include "Os/FileOps.h"
#include "Setup/Language.h"
#include "Setup/Localization.h"
#include "Setup/SetupGlobals.h"

namespace {
const char kTableFile[] = "setup.csv";
const char kTableResource[] = "SETUP.CSV";
const char kTableTempName[] = "__localizeSetup.";

// Created afresh, never through a link or over a file that is there.
bool WriteNewFile(const std::string& path, const unsigned char* data, uint32_t size) {
  FILE* file = FileOps::CreateNewFile(path);
  if (!file) return false;
  const bool ok = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) == 0 && ok) return true;
  FileOps::RemoveFile(path);
  return false;
}
}  // namespace

CSetupApp::CSetupApp(const SetupServices& services, ISetupWindows* windows)
    : setup(services, windows, this), services_(services) {}

bool CSetupApp::InitInstance(const std::vector<std::string>& arguments) {
  if (arguments.size() == 1) setup.commandLineModule = arguments[0];
  LoadLanguageAndStrings();
  appTitle = setup.LocalizedText("SETUP_STR_APP_NAME");
  while (setup.Step()) {
  }
  return false;
}

int CSetupApp::ExitInstance() { return 0; }

void CSetupApp::LoadLanguageAndStrings() {
  languageName = LanguageFor(services_.system->UserDefaultLanguage()).name;
  ITextSource* source = GTextSource();
  if (!source) return;
  services_.messageBoxes->BeginWaitCursor();
  // The package's own table first; one beside the package only when it
  // carries none (a disc whose files lie loose).
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  std::string tempPath;
  if (setup.LoadResourceData(kTableResource, data, size)) {
    // Loaded from a file, so that the table's preprocessing runs as for a
    // loose one; under a name of this run alone.
    if (services_.system->TempPath(tempPath)) {
      const std::string copy = tempPath + kTableTempName + setup.RunToken() + ".csv";
      if (WriteNewFile(copy, data, size)) {
        source->LoadGlobalTable(copy);
        FileOps::RemoveFile(copy);
      }
    }
  } else {
    const std::string beside = setup.SourceFolder() + kTableFile;
    if (FileOps::FileExists(beside)) source->LoadGlobalTable(beside);
  }
  services_.messageBoxes->EndWaitCursor();
}
