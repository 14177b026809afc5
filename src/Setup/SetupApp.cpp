#include "Setup/SetupApp.h"

#include <cstdio>

#include "Os/FileOps.h"
#include "Setup/Language.h"
#include "Setup/Localization.h"
#include "Setup/SetupGlobals.h"

namespace {
const char kTableFile[] = "setup.csv";
const char kTableResource[] = "SETUP.CSV";
const char kTableTempName[] = "__localizeSetup.csv";

bool WriteBytes(const std::string& path, const unsigned char* data, uint32_t size) {
  FILE* file = FileOps::OpenFile(path, "wb");
  if (!file) return false;
  const bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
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
  if (FILE* probe = std::fopen(kTableFile, "rb")) {
    std::fclose(probe);
    source->LoadGlobalTable(std::string(".\\") + kTableFile);
  } else {
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    std::string tempPath;
    if (setup.LoadResourceData(kTableResource, data, size) &&
        services_.system->TempPath(tempPath)) {
      const std::string copy = tempPath + kTableTempName;
      if (WriteBytes(copy, data, size)) {
        source->LoadGlobalTable(copy);
        FileOps::RemoveFile(copy);
      }
    }
  }
  services_.messageBoxes->EndWaitCursor();
}
