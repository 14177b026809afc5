#pragma once
// The changes an installation makes to the system beyond its files:
// shortcuts, the uninstall entries and the product's registry values, the
// Game Explorer registration, DirectX and OpenAL, and the finishing actions
// the player ticks. Each change is journaled before it is made and logged
// for the uninstaller (InstallRecord). Method files: Shortcuts.cpp,
// RegistryEntries.cpp, GameExplorer.cpp, DirectXSetup.cpp, OpenAL.cpp,
// FinishingActions.cpp.

#include <cstdint>
#include <string>

#include "Platform/SystemServices.h"
#include "Setup/RunContext.h"
#include "Setup/RunMessages.h"
#include "Setup/SetupModel.h"

class InstallRecord;
class PackageSource;

class SystemIntegration {
 public:
  // None is owned; the model is read, never changed.
  SystemIntegration(const SetupServices& services, const RunContext& run, const SetupModel& model,
                    PackageSource& package, InstallRecord& record, IRunMessages& messages);
  SystemIntegration(const SystemIntegration&) = delete;
  SystemIntegration& operator=(const SystemIntegration&) = delete;

  // --- the player's choices (wizard pages, result dialog) ---
  bool installForAllUsers = false;
  // The directory page's desktop box (shown for "Q:desktop:ask"): cleared,
  // no SD line makes its link.
  bool createDesktopShortcuts = true;
  // The DirectX page's box, and the version it shows.
  bool installDirectX = false;
  uint32_t dxVersion = 0;
  uint32_t dxRevision = 0;
  // The result dialog's ticks, one per finishing action (1 ticked).
  int32_t actionStates[SetupModel::kMaxFinishingActions] = {};

  // --- DirectX and OpenAL ---
  // Whether step 20 installs DirectX: by the script's mode and, in the
  // dialog mode, the user's choice.
  bool DirectXWanted() const;
  enum class DirectXOutcome { Installed, RestartNeeded, Failed };
  DirectXOutcome InstallDirectX();
  // A failure is told to the player; the installation goes on.
  void InstallOpenAL();

  // --- shortcuts, registry, Game Explorer ---
  void CreateShortcuts();
  // Writes one shortcut; true when it was saved.
  bool CreateShellLink(const std::string& link, const std::string& target,
                       const std::string& description);
  // False when nothing could be written (no journal): the run fails.
  bool WriteRegistryEntries();
  // False when the registration failed or nothing could be journaled.
  bool RegisterGameExplorer();
  // Registry data with "%(INSTALL_PATH)" made the installation folder.
  std::string ExpandInstallPath(const std::string& text) const;
  // A script text that reaches the system (shortcut, display and task
  // names) with "%0" made the application name.
  std::string WithAppName(const std::string& text) const;

  // --- finishing actions ---
  void RunFinishingActions();
  // The base directory of a finishing action line and the path it starts.
  std::string FinishingActionBase(const std::string& line) const;
  std::string FinishingActionPath(const std::string& line) const;

 private:
  // Opens or creates a key; the levels it created are remembered (only
  // those are removed by a roll-back) and appended to entries, parents
  // first, before the key itself.
  bool CreateLoggedKey(RegistryRoot root, const std::string& key, StringList& entries);
  // Sets a value once the journal holds what it held before.
  bool SetJournaledString(RegistryRoot root, const std::string& key, const std::string& valueName,
                          const std::string& data);
  bool SetJournaledNumber(RegistryRoot root, const std::string& key, const std::string& valueName,
                          uint32_t data);
  void JournalValue(RegistryRoot root, const std::string& key, const std::string& valueName);
  void WriteUninstallEntry(const CSetupLogFileItem& item);

  SetupServices services_;
  const RunContext& run_;
  const SetupModel& model_;
  PackageSource& package_;
  InstallRecord& record_;
  IRunMessages& messages_;
};
