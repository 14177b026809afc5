/*
 * Loads a product the way the installer's first step does. It resolves the language, then takes
 * the script, table and CRC list from a product directory or from a package unpacked into a
 * temporary folder, and gathers the install file list. It then builds a CSetupApp on the platform
 * services, with printed message boxes and the in-memory file list as its resources. For its
 * lifetime ProductCheck makes its string table the global text source, and PrintedDiagnostics
 * makes itself the app frame; both put back what they replaced. App and Setup dereference app_,
 * which Run creates only after language and sources were read, so an early Unreadable result
 * leaves it null.
 */
#include "Tools/setup-check/ProductCheck.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "Os/FileOps.h"
#include "Package/PackageLayout.h"
#include "QStream/QStream.h"
#include "QStream/SerializeBin.h"
#include "Setup/Language.h"
#include "Setup/Localization.h"
#include "Setup/TextHelpers.h"
#include "Strings/WindowsPath.h"

namespace SetupCheck {

int PrintedMessageBoxes::Show(const std::string& text, const std::string& caption, unsigned type) {
  std::fprintf(stderr, "setup-check: message box%s%s: %s\n", caption.empty() ? "" : " ",
               caption.c_str(), text.empty() ? "(no text)" : text.c_str());
  // The low four bits of type select the box kind: a yes/no box is answered kIdYes, every other
  // kind kIdOk.
  return (type & 0xF) == kMbYesNo ? kIdYes : kIdOk;
}

bool FileListResources::Find(const std::string& name, const unsigned char*& data, uint32_t& size) {
  data = nullptr;
  size = 0;
  // Only the one resource name is served, and only after a list was set; every other lookup fails
  // with null data and size 0.
  if (!hasFileList_ || name != "SETUP_FILE_LIST") return false;
  data = reinterpret_cast<const unsigned char*>(fileList_.data());
  size = static_cast<uint32_t>(fileList_.size());
  return true;
}

// The app frame this replaces is kept and put back by the destructor, so nested instances must end
// in reverse order.
PrintedDiagnostics::PrintedDiagnostics() : previous_(SetAppFrame(this)) {}

PrintedDiagnostics::~PrintedDiagnostics() { SetAppFrame(previous_); }

void PrintedDiagnostics::Emit(DiagLevel level, const char* line) {
  const char* kind = level == DiagLevel::Error     ? "error"
                     : level == DiagLevel::Warning ? "warning"
                                                   : "log";
  // line is printed as given, with no line feed added.
  std::fprintf(stderr, "setup-check: diagnostic %s: %s", kind, line);
}

bool FindLanguage(const std::string& name, std::string& canonicalName, std::string& suffix) {
  // The primary language numbers of the installer's language table; 0 gives
  // its default row.
  static const uint16_t kLanguageIds[] = {0, 5, 7, 10, 12, 16, 21, 25};
  // Names are compared without case, so a name in any case yields the table's own spelling in
  // canonicalName.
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

namespace fs = std::filesystem;

ProductCheck::~ProductCheck() {
  // The app is destroyed while strings_ is still the active text source, and only then is the
  // previous source restored; the temporary folder of an extracted package is removed last, with
  // errors ignored.
  app_.reset();
  SetTextSource(previousStrings_);
  std::error_code ec;
  if (!extractDir_.empty()) fs::remove_all(extractDir_, ec);
}

std::string ProductCheck::Subject() const {
  return options_.packagePath.empty() ? options_.directory : options_.packagePath;
}

bool ProductCheck::ReadFileList() {
  // No list path is not a failure: the product is then read without a list, or from payload/ as
  // Run decides.
  if (options_.fileListPath.empty()) return true;
  std::string bytes;
  if (!FileOps::ReadWholeFile(options_.fileListPath, bytes)) return false;
  UseFileList(std::move(bytes));
  return true;
}

// A package's script, table and CRC list go into a private folder, where
// the checks read them as they read a product directory; the file list
// stays in memory.
bool ProductCheck::ExtractPackage() {
  package_ = std::make_unique<PackageContents>();
  if (!package_->Open(options_.packagePath, problem_)) return false;
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  // Each try names the folder from the steady clock plus the try number, masked to 28 bits;
  // create_directory fails on a name that exists, so up to 100 names are tried before giving up.
  for (unsigned tries = 0; extractDir_.empty() && tries < 100; ++tries) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path dir = base / ("setup-check-" + std::to_string((stamp + tries) & 0xFFFFFFF));
    if (fs::create_directory(dir, ec)) extractDir_ = dir.string();
  }
  if (extractDir_.empty()) {
    problem_ = "cannot create a temporary folder in " + base.string();
    return false;
  }
  auto put = [&](const char* file, const std::string& bytes) {
    std::ofstream out(fs::path(extractDir_) / file, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
  };
  std::string bytes;
  // Only the script is required; a missing table, CRC list or file list leaves just that file or
  // list out.
  if (!package_->Resource(PackageLayout::kScriptResource, bytes) || !put("setup.dat", bytes)) {
    problem_ = "cannot read the script of " + options_.packagePath;
    return false;
  }
  if (package_->Resource(PackageLayout::kStringTableResource, bytes)) put("setup.csv", bytes);
  std::string crcs;
  if (package_->CrcListText(crcs)) put(PackageLayout::kCrcListName, crcs);
  if (package_->Resource(PackageLayout::kFileListResource, bytes)) UseFileList(std::move(bytes));
  // From here on the extracted folder is read as the product directory.
  options_.directory = extractDir_;
  return true;
}

// A product directory with a payload/ folder: the D lines are checked
// against it as against the package that will carry it.
void ProductCheck::ListPayload() {
  std::error_code ec;
  const fs::path payload = fs::path(options_.directory) / "payload";
  if (!fs::is_directory(payload, ec)) return;
  payloadDir_ = payload.string();
  std::vector<FileListEntry> entries;
  // An error ends the walk without a report; the entries gathered so far are still used.
  for (fs::recursive_directory_iterator it(payload, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // Names are relative to payload/ with backslashes, so payload/data/a.bin becomes "data\a.bin",
    // always on volume 1.
    const std::string name =
        WindowsPath::WithBackslashes(it->path().lexically_relative(payload).generic_string());
    entries.push_back({name, static_cast<uint32_t>(it->file_size(ec)), Volume(1)});
  }
  // Sorting without case gives the written list a stable order, whatever order the directory walk
  // returned.
  std::sort(entries.begin(), entries.end(), [](const FileListEntry& a, const FileListEntry& b) {
    return LowerAscii(a.name) < LowerAscii(b.name);
  });
  UseFileList(FileListFormat::Write(entries));
}

void ProductCheck::UseFileList(std::string bytes) {
  // The installer reads what it can of a damaged list; the checks want to
  // know whether the list was whole, so read it once more and write it back.
  std::vector<FileListEntry> entries;
  const bool read = FileListFormat::Read(bytes.data(), bytes.size(), entries);
  // The list is intact only when it parsed and writing the parsed entries back gives the same
  // bytes; bytes left over after a whole list make the two differ.
  fileListIntact_ = read && FileListFormat::Write(entries) == bytes;
  // Entries are appended, so anything added by an earlier call stays in the list.
  listedFiles_.insert(listedFiles_.end(), entries.begin(), entries.end());
  resources_.SetFileList(std::move(bytes));
  hasFileList_ = true;
}

LoadOutcome ProductCheck::Run() {
  std::string language, suffix;
  // The language is resolved first, so an unknown name is reported before any file is read.
  if (!FindLanguage(options_.language, language, suffix)) {
    problem_ = "the installer does not speak " + options_.language;
    return LoadOutcome::Unreadable;
  }
  // A package takes the place of the directory, and a given file list takes the place of payload/;
  // payload/ is listed only when neither is given.
  if (!options_.packagePath.empty()) {
    if (!ExtractPackage()) return LoadOutcome::Unreadable;
  } else if (!ReadFileList()) {
    problem_ = "cannot read the file list " + options_.fileListPath;
    return LoadOutcome::Unreadable;
  } else if (options_.fileListPath.empty()) {
    ListPayload();
  }
  SetupServices services = platform_.Services();
  services.messageBoxes = &messageBoxes_;
  services.resources = &resources_;
  app_ = std::make_unique<CSetupApp>(services, nullptr);
  // The language is set on the run state before the title and script are read.
  CSetupObject& setup = app_->setup;
  setup.run.languageName = language;
  setup.run.langSuffix = suffix;

  // Start-up: the string table beside the script, then the title.
  setup.Package().sourceDir = SetWithTrailingSlash(options_.directory);
  const std::string table = setup.Package().sourceDir + "setup.csv";
  // stringTableFileFound_ records the file even when loading it fails, so the lint can tell a
  // missing table from an unreadable one.
  stringTableFileFound_ = FileOps::FileExists(table);
  if (stringTableFileFound_) hasStringTable_ = strings_.LoadGlobalTable(table, language);
  app_->appTitle = setup.LocalizedText("SETUP_STR_APP_NAME");

  // Step 0: the script, read and interpreted.
  setup.Package().volumeDir = setup.Package().sourceDir;
  setup.Package().scriptPath = setup.Package().sourceDir + "setup.dat";
  // The installer's code loads the script, and its bytes are read once more, as written, for the
  // line checks.
  if (!setup.LoadScript() || !FileOps::ReadWholeFile(setup.Package().scriptPath, scriptBytes_)) {
    problem_ = options_.packagePath.empty()
                   ? "cannot read " + FileOps::NativePath(setup.Package().scriptPath)
                   : "cannot read the script of " + options_.packagePath;
    return LoadOutcome::Unreadable;
  }
  // "L:auto" is setup-pack's to fill in: read as the payload's total, as
  // the packed script will have it.
  uint64_t total = 0;
  // For example, files of 100 and 250 stored bytes turn "L:auto" into "L:350"; with no listed
  // files it becomes "L:1", since a total of 0 makes the script invalid.
  for (const ListedFile& file : listedFiles_) total += file.storedSize;
  for (std::string& line : setup.scriptLines)
    if (EqualsNoCase(line, "L:auto")) {
      line = "L:" + std::to_string(total == 0 ? 1 : total);
      autoTotal_ = true;
    }
  bool valid = false;
  // Only std::exception is caught; valid then stays false and problem_ records the message.
  try {
    valid = setup.InterpretScript();
  } catch (const std::exception& error) {
    // The installer has no handler for this: it would end there.
    problem_ = std::string("the installer stops while reading this script (") + error.what() + ")";
  }
  // An invalid script is also marked as an installer error in setup.result.
  if (!valid) setup.result = RESULT_ERROR;
  return valid ? LoadOutcome::Valid : LoadOutcome::Invalid;
}

}  // namespace SetupCheck
