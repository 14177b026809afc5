#pragma once
// Runs the lines of the setup script into the model. What a line needs of
// the run beyond the machine's registry and folders (the package's file
// list and support files) it asks of IScriptSources, which the run answers.

#include <string>

#include "Platform/SystemServices.h"
#include "Setup/RunContext.h"
#include "Setup/SetupModel.h"

class IScriptSources {
 public:
  virtual ~IScriptSources() = default;
  // Where the package's support files lie once unpacked; "" when it has none.
  virtual std::string PackageSupportFolder() = 0;
  // Where the installer reads what its package does not carry (ending in a
  // separator).
  virtual std::string LooseSourceFolder() = 0;
  // The volume of a name in the install file list (loose when not listed).
  virtual Volume FileListVolume(const std::string& name) = 0;
  // Queues the files of a directory line at the end of the file queue.
  virtual void QueueDirectory(const StringList& logNames, const std::string& source,
                              const std::string& destination) = 0;
  // The application's name is known (an A line): titles follow it.
  virtual void NameApplication(const std::string& name) = 0;
  // Every line has run: the queue holds what the install file list named,
  // and the list may go before the CRC list is read.
  virtual void QueueBuilt() {}
};

class ScriptInterpreter {
 public:
  ScriptInterpreter(SetupModel& model, RunContext& run, const SetupServices& services,
                    IScriptSources& sources)
      : model_(model), run_(run), services_(services), sources_(sources) {}

  // Runs every line, then reads the CRC list and places the pictures; false
  // when the script is invalid (a line that makes it so, or no total size).
  bool Run(const StringList& lines);
  // The logs still open after the last line (U lines not closed).
  const StringList& OpenLogs() const { return logStack_; }

  // The value of a Q line's "registry" option: name:string:hklm:key:data.
  static bool ParseRegistryEntry(const std::string& value, RegistryEntry& entry);
  // Attaches the CRC list's checksums to the file items [first, end) of the queue.
  static void AttachCrcs(SetupModel& model, size_t first, size_t end);

 private:
  // One script line of each kind; false when the line makes the script invalid.
  bool RunLine(const std::string& line);
  bool CdLine(const std::string& argument);
  void DirectoryLine(const std::string& argument);
  void FileLine(const std::string& argument, bool logged);
  void InstallDirLine(const std::string& line);
  bool TotalSizeLine(const std::string& argument);
  void PictureLine(const std::string& argument);
  void OptionLine(const std::string& argument);
  void ShortcutLine(const std::string& line);
  void LogLine(const std::string& line);
  void ReadCrcList();
  void ComputePictureThresholds();

  SetupModel& model_;
  RunContext& run_;
  const SetupServices& services_;
  IScriptSources& sources_;
  // The U lines open at this point: later items are recorded in their logs.
  StringList logStack_;
  // The disc of the last C line: later D, F and X lines come from it.
  const CCdRom* currentCd_ = nullptr;
};
