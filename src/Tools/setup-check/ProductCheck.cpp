#include "Tools/setup-check/ProductCheck.h"

#include <cstdio>
#include <exception>

#include "Os/FileOps.h"
#include "QStream/QStream.h"
#include "QStream/SerializeBin.h"
#include "Setup/Language.h"
#include "Setup/Localization.h"
#include "Setup/SetupGlobals.h"
#include "Setup/TextHelpers.h"

namespace SetupCheck {

int PrintedMessageBoxes::Show(const std::string& text, const std::string& caption,
                                    unsigned type) {
  std::fprintf(stderr, "setup-check: message box%s%s: %s\n", caption.empty() ? "" : " ",
               caption.c_str(), text.empty() ? "(no text)" : text.c_str());
  return (type & 0xF) == kMbYesNo ? kIdYes : kIdOk;
}

bool FileListResources::Find(const std::string& name, const unsigned char*& data, uint32_t& size) {
  data = nullptr;
  size = 0;
  if (!hasFileList_ || name != "SETUP_FILE_LIST") return false;
  data = reinterpret_cast<const unsigned char*>(fileList_.data());
  size = static_cast<uint32_t>(fileList_.size());
  return true;
}

PrintedDiagnostics::PrintedDiagnostics() : previous_(SetAppFrame(this)) {}

PrintedDiagnostics::~PrintedDiagnostics() { SetAppFrame(previous_); }

void PrintedDiagnostics::Emit(DiagLevel level, const char* line) {
  const char* kind = level == DiagLevel::Error     ? "error"
                     : level == DiagLevel::Warning ? "warning"
                                                   : "log";
  std::fprintf(stderr, "setup-check: diagnostic %s: %s", kind, line);
}

bool FindLanguage(const std::string& name, std::string& canonicalName, std::string& suffix) {
  // The primary language numbers of the installer's language table; 0 gives
  // its default row.
  static const uint16_t kLanguageIds[] = {0, 5, 7, 10, 12, 16, 21, 25};
  for (uint16_t id : kLanguageIds) {
    const LanguageInfo& language = LanguageFor(id);
    if (EqualsNoCase(name, language.name)) {
      canonicalName = language.name;
      suffix = language.suffix;
      return true;
    }
  }
  return false;
}

ProductCheck::ProductCheck(const CheckOptions& options)
    : options_(options), previousStrings_(SetTextSource(&strings_)) {}

ProductCheck::~ProductCheck() {
  app_.reset();
  SetTextSource(previousStrings_);
}

bool ProductCheck::ReadFileList() {
  if (options_.fileListPath.empty()) return true;
  std::string bytes;
  if (!FileOps::ReadWholeFile(options_.fileListPath, bytes)) return false;
  // The installer reads what it can of a damaged list; the checks want to
  // know whether the list was whole, so read it once more and write it back.
  std::vector<FileListEntry> entries;
  const bool read = FileListFormat::Read(bytes.data(), bytes.size(), entries);
  fileListIntact_ = read && FileListFormat::Write(entries) == bytes;
  listedFiles_.insert(listedFiles_.end(), entries.begin(), entries.end());
  resources_.SetFileList(std::move(bytes));
  return true;
}

LoadOutcome ProductCheck::Run() {
  ResetSetupGlobals();
  std::string suffix;
  if (!FindLanguage(options_.language, languageName, suffix)) {
    problem_ = "the installer does not speak " + options_.language;
    return LoadOutcome::Unreadable;
  }
  if (!ReadFileList()) {
    problem_ = "cannot read the file list " + options_.fileListPath;
    return LoadOutcome::Unreadable;
  }
  SetupServices services = platform_.Services();
  services.messageBoxes = &messageBoxes_;
  services.resources = &resources_;
  app_ = std::make_unique<CSetupApp>(services, nullptr);
  CSetupObject& setup = app_->setup;

  // Start-up: the string table beside the script, then the title.
  setup.sourceDir = SetWithTrailingSlash(options_.directory);
  const std::string table = setup.sourceDir + "setup.csv";
  stringTableFileFound_ = FileOps::FileExists(table);
  if (stringTableFileFound_) hasStringTable_ = strings_.LoadGlobalTable(table);
  app_->appTitle = setup.LocalizedText("SETUP_STR_APP_NAME");

  // Step 0: the script, read and interpreted.
  langSuffix = suffix;
  setup.volumeDir = setup.sourceDir;
  setup.scriptPath = setup.sourceDir + "setup.dat";
  if (!setup.LoadScript() || !FileOps::ReadWholeFile(setup.scriptPath, scriptBytes_)) {
    problem_ = "cannot read " + FileOps::NativePath(setup.scriptPath);
    return LoadOutcome::Unreadable;
  }
  bool valid = false;
  try {
    valid = setup.InterpretScript();
  } catch (const std::exception& error) {
    // The installer has no handler for this: it would end there.
    problem_ = std::string("the installer stops while reading this script (") + error.what() + ")";
  }
  if (!valid) setup.result = RESULT_ERROR;
  return valid ? LoadOutcome::Valid : LoadOutcome::Invalid;
}

}  // namespace SetupCheck
