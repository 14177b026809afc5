#pragma once
// Reads a product directory (setup.dat, setup.csv, setup.crc and, when given,
// an install file list) the way the installer's first step does, into a
// CSetupApp wired to the platform's services with message boxes printed
// instead of shown.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/AppFrame.h"
#include "Package/FileListFormat.h"
#include "Platform/SystemServices.h"
#include "Setup/SetupApp.h"
#include "Setup/StringtableTextSource.h"
#include "Tools/setup-check/PackageContents.h"

namespace SetupCheck {

// Message boxes without a user: each text goes to standard error; questions
// are answered Yes, everything else OK (as in an unattended install).
class PrintedMessageBoxes : public IMessageBoxes {
 public:
  int Show(const std::string& text, const std::string& caption, unsigned type) override;
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
};

// The package's data resources as far as a product directory has them: only
// the install file list, read from a file.
class FileListResources : public IPackageResources {
 public:
  void SetFileList(std::string bytes) {
    fileList_ = std::move(bytes);
    hasFileList_ = true;
  }
  void SelectModule(const std::string&) override {}
  bool Find(const std::string& name, const unsigned char*& data, uint32_t& size) override;

 private:
  std::string fileList_;
  bool hasFileList_ = false;
  bool autoTotal_ = false;
};

// Prints the library's diagnostic lines on standard error, marked as such.
class PrintedDiagnostics : public AppFrameFunctions {
 public:
  PrintedDiagnostics();
  ~PrintedDiagnostics() override;
  PrintedDiagnostics(const PrintedDiagnostics&) = delete;
  PrintedDiagnostics& operator=(const PrintedDiagnostics&) = delete;

 protected:
  void Emit(DiagLevel level, const char* line) override;

 private:
  AppFrameFunctions* previous_;
};

struct CheckOptions {
  std::string directory;
  std::string packagePath;           // a package executable to read instead of a directory
  std::string language = "English";  // one of the installer's eight
  std::string fileListPath;          // empty: no install file list
};

enum class LoadOutcome { Valid, Invalid, Unreadable };

// One entry of the install file list as the tool reads it for its checks.
using ListedFile = FileListEntry;

class ProductCheck {
 public:
  explicit ProductCheck(const CheckOptions& options);
  ~ProductCheck();
  ProductCheck(const ProductCheck&) = delete;
  ProductCheck& operator=(const ProductCheck&) = delete;

  // Loads the string table, the file list and the script and interprets it.
  LoadOutcome Run();

  CSetupApp& App() { return *app_; }
  CSetupObject& Setup() { return app_->setup; }
  // Why Run gave Unreadable, or a note about an invalid run ("" otherwise).
  const std::string& Problem() const { return problem_; }
  // The script's bytes as read for the line checks.
  const std::string& ScriptBytes() const { return scriptBytes_; }
  bool HasFileList() const { return hasFileList_; }
  // The script's "L:auto" was read as the payload's total.
  bool AutoTotal() const { return autoTotal_; }
  // The package being checked, or nullptr for a product directory.
  PackageContents* Package() { return package_.get(); }
  // The product directory's payload/ folder, or "" when it has none.
  const std::string& PayloadDir() const { return payloadDir_; }
  // What the findings name: the package, or the product directory.
  std::string Subject() const;
  const std::vector<ListedFile>& FileList() const { return listedFiles_; }
  // Whether the file list's bytes were read whole and nothing followed them.
  bool FileListIntact() const { return fileListIntact_; }
  bool HasStringTable() const { return hasStringTable_; }
  // setup.csv lies beside the script (whether or not it could be loaded).
  bool StringTableFileFound() const { return stringTableFileFound_; }

 private:
  bool ReadFileList();
  void UseFileList(std::string bytes);
  bool ExtractPackage();
  void ListPayload();

  CheckOptions options_;
  std::unique_ptr<PackageContents> package_;
  std::string extractDir_;  // where a package's script and table are put for reading
  std::string payloadDir_;
  bool hasFileList_ = false;
  bool autoTotal_ = false;
  PrintedDiagnostics diagnostics_;
  PlatformServices platform_;
  PrintedMessageBoxes messageBoxes_;
  FileListResources resources_;
  StringtableTextSource strings_;
  ITextSource* previousStrings_ = nullptr;
  std::unique_ptr<CSetupApp> app_;
  std::string problem_;
  std::string scriptBytes_;
  std::vector<ListedFile> listedFiles_;
  bool fileListIntact_ = true;
  bool hasStringTable_ = false;
  bool stringTableFileFound_ = false;
};

// The language row of the installer for a name given in any case; false for
// a name the installer does not speak.
bool FindLanguage(const std::string& name, std::string& canonicalName, std::string& suffix);

}  // namespace SetupCheck
