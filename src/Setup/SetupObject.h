#pragma once
// CSetupObject: one run of the installer. It holds the setup model, runs the
// numbered steps (the table of StepRunner calls its step functions) and
// wires the parts that do the work: the package source (where files are
// read), the copy scheduler with its workers, the install record (logs,
// journal, run locks) and the system integration.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/SystemServices.h"
#include "Setup/CopyEngine.h"
#include "Setup/CopyScheduler.h"
#include "Setup/InstallRecord.h"
#include "Setup/PackageSource.h"
#include "Setup/RunContext.h"
#include "Setup/ScriptInterpreter.h"
#include "Setup/SetupModel.h"
#include "Setup/StepRunner.h"
#include "Setup/SystemIntegration.h"
#include "Setup/Verification.h"

class CSetupApp;
struct LanguageInfo;
class ISetupWindows;

enum SetupResult : int32_t {
  RESULT_OK = 0,
  RESULT_INTERERR = 1,
  RESULT_CANCELUSER = 2,
  RESULT_ERROR = 3,
  RESULT_RESTART = -1,
  RESULT_DIRECTX_ERROR = -2,
};

class CSetupObject : public SetupModel,
                     private IFileCopier,
                     private IScriptSources,
                     private IRunMessages {
 public:
  // services: the operating system behind the seam; windows: the wizard, the
  // result dialog and the insert-disc prompt. Neither is owned.
  CSetupObject(const SetupServices& services, ISetupWindows* windows,
               CSetupApp* application = nullptr);
  ~CSetupObject();
  CSetupObject(const CSetupObject&) = delete;
  CSetupObject& operator=(const CSetupObject&) = delete;

  // --- step sequence ---
  StepRunner& Steps() { return steps_; }
  int32_t CurrentStep() const { return steps_.Current(); }
  // Runs the current step; false once the next step is STEP_END.
  bool Step() { return steps_.Advance(); }
  // Runs one step and returns the number of the next.
  int32_t RunStep(int32_t stepNumber) { return steps_.Run(stepNumber); }
  bool LoadSetup();
  bool CheckAccess();
  // Makes installDir canonical; false after a message when it cannot be
  // installed to.
  bool AcceptInstallDir();

  // --- messages and texts ---
  int ShowMessage(const std::string& text, unsigned type) override;
  std::string LocalizedText(const std::string& key) const override;
  void ReportFileReadError(const std::string& path, bool setResult);
  void ReportFileNotFound(const std::string& path, bool setResult);
  bool FileExists(const std::string& path, bool report);
  // The player chose another language before the wizard: the run speaks it
  // from here on (its texts, "%L").
  void SwitchLanguage(const LanguageInfo& language);
  // The application title used as message box caption ("" without application).
  std::string Title() const override;

  // --- the copy workers ---
  CopyScheduler& Copies() { return copies_; }
  const CopyScheduler& Copies() const { return copies_; }
  // True while the copy step has to wait for the files in hand (see
  // CopyScheduler::MustWait). User-interface thread.
  bool IsWorkerBusy() const { return copies_.MustWait(NextFileCanOverlap()); }
  // Waits until the copy step can go on (unattended runs wait here instead
  // of polling on a timer).
  void WaitForWorker() { copies_.WaitUntilReady(NextFileCanOverlap()); }

  // --- setup script ---
  bool LoadScript();
  bool ExpandLine(std::string& text, bool expandAppName) const;
  // Runs the script's lines into the model (ScriptInterpreter); false when
  // the script is invalid.
  bool InterpretScript();

  // --- copy ---
  bool StartCopy(const StringList& logNames, const std::string& destination,
                 const std::string& sourceName, std::optional<uint32_t> expectedCrc,
                 CSetupFileItem* item);
  bool FindDisc(const CCdRom& cd, std::string& root);
  // The files of a directory line, queued at position: from the package's
  // file list when the package carries the directory, otherwise from the
  // folder on disk (links are not followed, depth is bounded).
  void EnumerateDirectory(const StringList& logNames, const std::string& baseDir,
                          const std::string& sourceDir, const std::string& destinationDir,
                          const CCdRom* cd, size_t& position, int depth = 0);
  // The install file list (SETUP_FILE_LIST), loaded once.
  void LoadFileList();
  Volume FileListVolume(const std::string& name) override;
  bool AnyFileListVolume() const;
  // Lets go of the file list once the script's queue holds what it names:
  // with thousands of files it is megabytes the copy no longer reads.
  void ReleaseFileList();
  // Takes a read list as the package's install file list.
  void UseFileList(const std::vector<FileListEntry>& list);
  void UseFileList(FileListPointer list);
  // The same for the file list and the CRC list once the script has run: the
  // CRCs are on the queue's items. The CRC list stays while a disc's folder
  // may still be read during the copy and need it.
  void ReleaseLoadLists();

  // --- what this run changes, recorded (logs, journal, run locks) ---
  InstallRecord& Record() { return record_; }
  const InstallRecord& Record() const { return record_; }
  // The session is ending and the system may end the process as soon as the
  // window that was told returns: the worker is stopped and the run undone
  // at once, without the messages of a cancel.
  void AbandonForEndOfSession();

  // --- where the installer reads from ---
  PackageSource& Package() { return package_; }
  const PackageSource& Package() const { return package_; }

  // --- shortcuts, registry, Game Explorer, DirectX, OpenAL, finishing actions ---
  SystemIntegration& Integration() { return integration_; }
  const SystemIntegration& Integration() const { return integration_; }

  const SetupServices& Services() const { return services_; }
  ISetupWindows* Windows() const { return windows_; }
  CSetupApp* Application() const { return application_; }

  // What this run is about: the product's name, the language.
  RunContext run;
  // What the last check of the installed files found (/VERIFY, /REPAIR).
  VerifyReport verification;

  // The outcome of the run so far (any step may set it).
  int32_t result = RESULT_OK;
  // The disc in the drive for the copy step, and where it is.
  const CCdRom* currentCd = nullptr;
  std::string cdRoot;
  // The package's install file list is in the model's fileList, until the
  // script's queue is built from it; whether it names a volume is kept.
  bool fileListLoaded = false;
  bool fileListHasVolumes = false;

 private:
  // The steps that are more than a call; the table of StepRunner runs them.
  friend class StepRunner;
  int32_t StepChecks();
  int32_t StepWizard();
  int32_t StepCopyBegin();
  int32_t StepCopy();
  int32_t StepResult();
  int32_t StepVerify();
  int32_t StepDirectX();
  int32_t StepRepairDone();
  // The end of a run that changed nothing: the support files go; STEP_END.
  int32_t EndWithoutChange();
  StepRunner steps_{*this};

  // Copies one handed-over file on a worker's thread: finds the package's
  // volumes before the first packed file, then lets CopyEngine copy it.
  void CopyFile(const CopyJob& job, ICopyReport& report) override;
  // A file failed to start while files before it are in hand: waits for
  // them, and when one of them failed shows its error (that file comes
  // first in the queue) and returns true; otherwise the caller reports its
  // own failure.
  bool EarlierFileFailed();
  // A file of the next in queue can start without waiting for the others.
  bool NextFileCanOverlap() const;
  // Refuses the run at a link inside the destination; false.
  bool RefuseLink(const std::string& path);

  // What the script's lines ask of the run (IScriptSources).
  std::string PackageSupportFolder() override;
  std::string LooseSourceFolder() override { return package_.sourceDir; }
  void QueueDirectory(const StringList& logNames, const std::string& source,
                      const std::string& destination) override;
  void NameApplication(const std::string& name) override;
  void QueueBuilt() override { ReleaseFileList(); }

  // Makes room for a destination about to be written: an existing file is
  // moved aside. False after a message when it cannot be.
  bool PrepareDestination(const std::string& destination);

  SetupServices services_;
  ISetupWindows* windows_;
  CSetupApp* application_;
  PackageSource package_{services_, run};
  InstallRecord record_{services_, run, *this, *this};
  SystemIntegration integration_{services_, run, *this, package_, record_, *this};
  // Last: destroyed first, so no worker outlives what it copies with.
  CopyScheduler copies_{*this};
};
