// Construction, messages and texts of CSetupObject.
#include "Setup/SetupObject.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <random>

#include "Os/FileOps.h"
#include "Package/PackedFiles.h"
#include "Setup/BuiltInTexts.h"
#include "Setup/Language.h"
#include "Setup/Localization.h"
#include "Setup/SetupApp.h"
#include "Strings/TextUtil.h"

namespace {
// Sixteen hex digits no other process can guess.
std::string NewRunToken() {
  std::random_device device;
  uint64_t value = (static_cast<uint64_t>(device()) << 32) ^ device();
  value ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}
}  // namespace

CSetupObject::CSetupObject(const SetupServices& services, ISetupWindows* windows,
                           CSetupApp* application)
    : runToken_(NewRunToken()), services_(services), windows_(windows), application_(application) {}

CSetupObject::~CSetupObject() {
  // A worker reads the package and the model: stop it before any of them
  // goes away.
  copies_.Stop();
  if (services_.bitmaps)
    for (auto& picture : pictures) services_.bitmaps->FreeBitmap(picture->bitmap);
}

void CSetupObject::SwitchLanguage(const LanguageInfo& language) {
  run.languageName = language.name;
  run.langSuffix = language.suffix;
  run.languageChosen = true;
  if (application_) application_->SwitchLanguage(language.name);
}

std::string CSetupObject::Title() const {
  return application_ ? application_->appTitle : std::string();
}

int CSetupObject::ShowMessage(const std::string& text, unsigned type) {
  std::string shown = text;
  ReplaceAll(shown, "%0", run.appName);
  return services_.messageBoxes->Show(shown, Title(), type);
}

std::string CSetupObject::LocalizedText(const std::string& key) const {
  std::string raw;
  ITextSource* source = GTextSource();
  const bool found = source && source->Find(key, raw);
  // No message shows empty: the installer's own English text stands in.
  if ((!found || raw.empty()) && !FindBuiltInText(key, raw)) return std::string();
  return UnescapeTableText(raw);
}

void CSetupObject::ReportFileReadError(const std::string& path, bool setResult) {
  std::string text = LocalizedText("SETUP_STR_ERR_FILE_READ");
  ReplaceAll(text, "%1", path);
  ShowMessage(text, kMbIconHand);
  if (setResult) result = RESULT_INTERERR;
}

void CSetupObject::ReportFileNotFound(const std::string& path, bool setResult) {
  std::string text = LocalizedText("SETUP_STR_ERR_FILE_NOT_FOUND");
  ReplaceAll(text, "%1", path);
  ShowMessage(text, kMbIconHand);
  if (setResult) result = RESULT_INTERERR;
}

bool CSetupObject::FileExists(const std::string& path, bool report) {
  if (FileOps::PathExists(path)) return true;
  if (report) ReportFileNotFound(path, true);
  return false;
}

bool CSetupObject::LoadResourceData(const std::string& name, const unsigned char*& data,
                                    uint32_t& size) {
  std::lock_guard<SyncMutex> lock(resourceLock_);
  if (!resourceModuleSelected_) {
    services_.resources->SelectModule(commandLineModule);
    resourceModuleSelected_ = true;
  }
  return services_.resources->Find(UpperAscii(name.substr(0, 511)), data, size);
}
