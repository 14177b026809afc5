// Construction, messages and texts of CSetupObject.
#include "Setup/SetupObject.h"

#include "Common/AppFrame.h"
#include "Os/FileOps.h"
#include "Setup/BuiltInTexts.h"
#include "Setup/Language.h"
#include "Setup/Localization.h"
#include "Setup/SetupApp.h"
#include "Strings/TextUtil.h"

CSetupObject::CSetupObject(const SetupServices& services, ISetupWindows* windows,
                           CSetupApp* application)
    : services_(services), windows_(windows), application_(application) {}

// Stopping the copies first keeps a worker from copying while the members it uses are destroyed;
// only after that are the pictures' bitmaps freed.
CSetupObject::~CSetupObject() {
  // A worker reads the package and the model: stop it before any of them
  // goes away.
  copies_.Stop();
  if (services_.bitmaps)
    for (auto& picture : pictures) services_.bitmaps->FreeBitmap(picture->bitmap);
}

// Setting languageChosen makes LoadSetup keep this suffix instead of taking the one for the user's
// default language.
void CSetupObject::SwitchLanguage(const LanguageInfo& language) {
  run.languageName = language.name;
  run.langSuffix = language.suffix;
  run.languageChosen = true;
  if (application_) application_->SwitchLanguage(language.name);
}

void CSetupObject::AbandonForEndOfSession() {
  // The worker is stopped before the rollback, so no copy writes after the journal is undone.
  copies_.Stop();
  // Only a run still marked OK becomes a user cancel; an earlier failure result stays as it was.
  if (result == RESULT_OK) result = RESULT_CANCELUSER;
  GAppFrame()->LogF("The session is ending: the installation is undone");
  record_.Rollback();
  package_.RemoveSupportFolder();
}

std::string CSetupObject::Title() const {
  return application_ ? application_->appTitle : std::string();
}

int CSetupObject::ShowMessage(const std::string& text, unsigned type) {
  std::string shown = text;
  // Every message gets the product name for "%0", and Title() as its caption.
  ReplaceAll(shown, "%0", run.appName);
  return services_.messageBoxes->Show(shown, Title(), type);
}

std::string CSetupObject::LocalizedText(const std::string& key) const {
  std::string raw;
  ITextSource* source = GTextSource();
  // Without a text source, found is false and only the built-in text is tried.
  const bool found = source && source->Find(key, raw);
  // No message shows empty: the installer's own English text stands in.
  if ((!found || raw.empty()) && !FindBuiltInText(key, raw)) return std::string();
  return UnescapeTableText(raw);
}

void CSetupObject::ReportFileReadError(const std::string& path, bool setResult) {
  std::string text = LocalizedText("SETUP_STR_ERR_FILE_READ");
  ReplaceAll(text, "%1", path);
  ShowMessage(text, kMbIconHand);
  // RESULT_INTERERR is one of the results StepResult treats as a failure, showing its message and
  // rolling back.
  if (setResult) result = RESULT_INTERERR;
}

void CSetupObject::ReportFileNotFound(const std::string& path, bool setResult) {
  std::string text = LocalizedText("SETUP_STR_ERR_FILE_NOT_FOUND");
  ReplaceAll(text, "%1", path);
  ShowMessage(text, kMbIconHand);
  if (setResult) result = RESULT_INTERERR;
}

// A missing path, when reported, always sets the run's result as well.
bool CSetupObject::FileExists(const std::string& path, bool report) {
  if (FileOps::PathExists(path)) return true;
  if (report) ReportFileNotFound(path, true);
  return false;
}
