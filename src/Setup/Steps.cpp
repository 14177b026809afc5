// The installation steps that are more than a call (StepRunner holds their
// order): start-up checks, wizard, copy and the final result.
#include <cstdint>

#include "Common/AppFrame.h"
#include "Package/ContainedPath.h"
#include "Setup/InstallFolder.h"
#include "Setup/Language.h"
#include "Setup/SetupObject.h"
#include "Setup/SetupWindows.h"
#include "Setup/TextHelpers.h"

namespace {
constexpr uint64_t kMiB = 1024 * 1024;
// Below this much physical memory (rounded up to whole MiB) the user is asked.
constexpr uint64_t kMinimumMemoryMiB = 64;

constexpr unsigned kQuestion = kMbYesNo | kMbIconQuestion;  // 0x24

// Damaged and missing files a check's message box names.
constexpr size_t kFindingsShown = 20;

struct ResultMessage {
  int32_t result;
  const char* key;
};
const ResultMessage kFailureMessages[] = {
    {RESULT_INTERERR, "SETUP_STR_RESULT_INTERERR"},
    {RESULT_CANCELUSER, "SETUP_STR_RESULT_CANCELUSER"},
    {RESULT_ERROR, "SETUP_STR_RESULT_ERROR"},
};
}  // namespace

int32_t CSetupObject::StepCopyBegin() {
  // The folder in its one form, whoever set it (a page, the script).
  if (!AcceptInstallDir()) {
    result = RESULT_ERROR;
    return STEP_RESULT;
  }
  record_.Folders().Forget();
  copies_.ResetBytes();
  return STEP_COPY;
}

bool CSetupObject::CheckAccess() { return services_.access->MayInstallForMachine(); }

int32_t CSetupObject::StepChecks() {
  if (!CheckAccess()) {
    ShowMessage(LocalizedText("SETUP_STR_NO_ACCESS"), kMbIconHand);
    result = RESULT_ERROR;
    return STEP_RESULT;
  }
  const uint64_t memoryMiB = (services_.system->TotalPhysicalMemory() + kMiB - 1) / kMiB;
  if (memoryMiB < kMinimumMemoryMiB &&
      ShowMessage(LocalizedText("SETUP_STR_NOT_ENOUGH_SPACE"), kQuestion) == kIdNo) {
    result = RESULT_CANCELUSER;
    return STEP_RESULT;
  }
  if (!LoadSetup()) return STEP_RESULT;
  if (run.mode != RunMode::Install) return STEP_VERIFY;
  if (services_.registry->KeyExists(RegistryRoot::LocalMachine, registryKey) &&
      ShowMessage(LocalizedText("SETUP_STR_ALREADY_INSTALLED"), kQuestion) == kIdNo) {
    result = RESULT_CANCELUSER;
    return STEP_RESULT;
  }
  return STEP_WIZARD;
}

bool CSetupObject::LoadSetup() {
  if (!run.languageChosen)
    run.langSuffix = LanguageFor(services_.system->UserDefaultLanguage()).suffix;
  services_.messageBoxes->BeginWaitCursor();
  package_.sourceDir = package_.SourceFolder();
  package_.volumeDir = package_.sourceDir;
  package_.scriptPath = package_.sourceDir + "setup.dat";
  if (!LoadScript()) {
    services_.messageBoxes->EndWaitCursor();
    return false;
  }
  if (!InterpretScript()) {
    result = RESULT_ERROR;
    services_.messageBoxes->EndWaitCursor();
    return false;
  }
  ReleaseLoadLists();
  // The product is known from here on. Another run of it may be going on
  // (its journal is not ours to undo); an earlier run that was killed is
  // undone before anything is asked about the product.
  if (!record_.HoldRunLock("product:" + run.appName, run.appName)) {
    result = RESULT_ERROR;
    services_.messageBoxes->EndWaitCursor();
    return false;
  }
  record_.RecoverKilledRun();
  package_.RemoveLeftTempDirs();
  integration_.dxVersion = integration_.dxRevision = 0;
  integration_.installDirectX = true;
  // Only the DirectX page shows the version. A package with its own script
  // reads it from its own copy alone, and only when it asks for DirectX; a
  // loose disc layout reads its DirectX folder as it always has.
  uint32_t version = 0, revision = 0;
  const std::string directX = !package_.CarriesScript() || directxMode == DirectXMode::Dialog
                                  ? package_.DirectXFolder()
                                  : std::string();
  if (!directX.empty() &&
      services_.directx->GetVersion(directX + "\\dsetup.dll", version, revision)) {
    integration_.dxVersion = version;
    integration_.dxRevision = revision;
  }
  services_.messageBoxes->EndWaitCursor();
  return true;
}

int32_t CSetupObject::StepWizard() {
  package_.ExtractSupportFiles();
  // A wizard that ended on an error (a folder that cannot be used) is not
  // a cancel.
  // Nor is one that stopped at a licence nobody accepted.
  if (!windows_->RunWizard(*this) && result != RESULT_ERROR && result != RESULT_INTERERR)
    result = RESULT_CANCELUSER;
  // A wizard cancelled during the copy leaves a worker running.
  copies_.Stop();
  return STEP_RESULT;
}

int32_t CSetupObject::StepCopy() {
  if (IsWorkerBusy()) return STEP_COPY;
  std::string error;
  if (copies_.TakeError(error)) {
    ShowMessage(error, kMbIconHand);
    result = RESULT_ERROR;
    return STEP_RESULT;
  }
  if (fileQueue.empty()) return STEP_COPY_END;
  std::unique_ptr<CSetupFileItem> item = fileQueue.TakeFront();
  for (;;) {
    if (item->cd && item->cd != currentCd) {
      // The files in hand may still read from the disc in the drive.
      if (copies_.FilesInHand() > 0) {
        fileQueue.push_front(std::move(item));
        return STEP_COPY;
      }
      if (!FindDisc(*item->cd, cdRoot) && windows_->InsertDisc(*this, *item->cd, cdRoot) != kIdOk) {
        result = RESULT_ERROR;
        return STEP_RESULT;
      }
      currentCd = item->cd;
    }
    if (!item->isDirectory) break;
    // A disc directory: its files go to the head of the queue.
    size_t position = 0;
    EnumerateDirectory(item->logNames, cdRoot + currentCd->packageDir, item->source,
                       item->destination, item->cd, position);
    ScriptInterpreter::AttachCrcs(*this, 0, position);
    if (fileQueue.empty()) return STEP_COPY;
    item = fileQueue.TakeFront();
  }
  // A destination from the script or the package's file list must not lead
  // out of the installation folder. It is appended to the folder, so leading
  // separators (a directory line with an empty destination) stay inside.
  std::string why;
  const size_t relative = item->destination.find_first_not_of("\\/");
  if (!ContainedPath::IsContained(
          relative == std::string::npos ? std::string() : item->destination.substr(relative),
          &why)) {
    std::string text = LocalizedText("SETUP_STR_PATH_OUTSIDE");
    if (text.empty()) text = "The package names a file outside the installation folder:\n%1";
    ReplaceAll(text, "%1", item->destination);
    ShowMessage(text, kMbIconHand);
    GAppFrame()->ErrorF("Refused destination %s: %s", item->destination.c_str(), why.c_str());
    result = RESULT_ERROR;
    return STEP_RESULT;
  }
  const std::string destination = SetWithTrailingSlash(installDir) + item->destination;
  // The packer lists every file it packs: one the package's list leaves out
  // is damage, never a file to install unchecked. A disc's own files are
  // not the package's.
  if (crcListComplete && !item->cd && !item->expectedCrc) {
    std::string text = RequiredText("SETUP_STR_ERR_FILE_CRC");
    ReplaceAll(text, "%1", destination);
    GAppFrame()->ErrorF("%s is missing from the package's CRC list", item->source.c_str());
    ShowMessage(text, kMbIconHand);
    result = RESULT_ERROR;
    return STEP_RESULT;
  }
  if (!StartCopy(item->logNames, destination, item->source, item->expectedCrc, item.get())) {
    result = RESULT_ERROR;
    return STEP_RESULT;
  }
  return STEP_COPY;
}

int32_t CSetupObject::StepResult() {
  bool succeeded = true;
  bool rolledBack = false;
  for (const auto& failure : kFailureMessages) {
    if (result == failure.result) {
      ShowMessage(LocalizedText(failure.key), kMbIconExclamation);
      record_.Rollback();
      succeeded = false;
      rolledBack = true;
    }
  }
  if (result == RESULT_RESTART) {
    if (ShowMessage(LocalizedText("SETUP_STR_RESULT_RESTART"), kQuestion) == kIdYes)
      services_.session->RequestRestart();
    succeeded = false;
  } else if (result == RESULT_DIRECTX_ERROR) {
    ShowMessage(LocalizedText("SETUP_STR_RESULT_DIRECTX_ERROR"), kMbIconExclamation);
    result = RESULT_OK;
  }
  // Installed, also when a restart is still needed: the files replaced are
  // no longer needed.
  if (!rolledBack) record_.Commit();
  // A repair has said what it did; it starts nothing.
  if (succeeded && run.mode == RunMode::Install) {
    windows_->ShowResultDialog(*this);
    integration_.RunFinishingActions();
  }
  return EndWithoutChange();
}

int32_t CSetupObject::EndWithoutChange() {
  package_.RemoveSupportFolder();
  return STEP_END;
}

int32_t CSetupObject::StepVerify() {
  // The folder the command line names, else the one the product's key records.
  std::string folder = run.checkedFolder;
  if (folder.empty())
    services_.registry->ReadValue(RegistryRoot::LocalMachine, registryKey, "MAIN", folder, 1024);
  installDir = folder;
  if (folder.empty()) {
    ShowMessage(LocalizedText("SETUP_STR_VERIFY_NO_FOLDER"), kMbIconHand);
    result = RESULT_ERROR;
    return EndWithoutChange();
  }
  if (!AcceptInstallDir()) {
    result = RESULT_ERROR;
    return EndWithoutChange();
  }
  verification = VerifyInstalledFiles(*this, installDir);
  GAppFrame()->LogF("Checked %llu files in %s: %llu damaged or missing, %llu without a checksum",
                    static_cast<unsigned long long>(verification.checked), installDir.c_str(),
                    static_cast<unsigned long long>(verification.findings.size()),
                    static_cast<unsigned long long>(verification.unchecked));
  if (verification.AllRight() || run.mode == RunMode::Verify) {
    std::string text = LocalizedText(verification.AllRight() ? "SETUP_STR_VERIFY_ALL_RIGHT"
                                                             : "SETUP_STR_VERIFY_DAMAGED");
    ReplaceAll(text, "%1",
               std::to_string(verification.AllRight() ? verification.checked
                                                      : verification.findings.size()));
    // A message box holds a screenful; the log and the terminal get them all.
    ReplaceAll(text, "%2", verification.Lines(kFindingsShown));
    ShowMessage(text, verification.AllRight() ? kMbIconInformation : kMbIconExclamation);
    if (!verification.AllRight()) result = RESULT_ERROR;
    return EndWithoutChange();
  }
  // Only the damaged and missing files are copied again, journaled as an
  // install is: a failure or a cancel puts them back as they were.
  FileQueue damaged;
  for (const VerifyFinding& finding : verification.findings)
    damaged.push_back(fileQueue.CopyAt(finding.item));
  fileQueue = std::move(damaged);
  return STEP_WIZARD;
}

int32_t CSetupObject::StepDirectX() {
  if (!integration_.DirectXWanted()) return STEP_OPENAL;
  switch (integration_.InstallDirectX()) {
    case SystemIntegration::DirectXOutcome::Failed:
      result = RESULT_DIRECTX_ERROR;
      break;
    case SystemIntegration::DirectXOutcome::RestartNeeded:
      // An earlier failure stays what the player is told.
      if (result == RESULT_OK) result = RESULT_RESTART;
      break;
    case SystemIntegration::DirectXOutcome::Installed:
      break;
  }
  return STEP_OPENAL;
}

int32_t CSetupObject::StepRepairDone() {
  // Each file with a checksum was checked as it was copied.
  std::string text = LocalizedText("SETUP_STR_REPAIR_DONE");
  ReplaceAll(text, "%1", std::to_string(verification.findings.size()));
  ShowMessage(text, kMbIconInformation);
  return STEP_RESULT;
}

bool CSetupObject::AcceptInstallDir() {
  std::string folder;
  switch (CheckInstallFolder(*this, installDir, folder, false)) {
    case FolderCheck::Accepted:
      installDir = folder;
      return true;
    case FolderCheck::Empty:
      ShowMessage(LocalizedText("SETUP_STR_PLEASE_SELECT_DIRECTORY"), kMbIconHand);
      return false;
    case FolderCheck::Refused:
      return false;
  }
  return false;
}
