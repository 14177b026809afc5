#pragma once
// The Win32 implementations of the system services. PlatformServices wires
// them; other Win32 code may use them directly.

#include <windows.h>
// <windows.h> maps these names to their ANSI/wide variants, which would
// rename the interface operations in this translation unit.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/SystemServices.h"

// The predefined key of a registry root, for the reading and the writing side.
HKEY RegistryRootKey(RegistryRoot root);

class Win32Registry : public IRegistry {
 public:
  bool KeyExists(RegistryRoot root, const std::string &key) override;
  bool ReadValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                 std::string &data, uint32_t maxBytes) override;
  bool DeleteKeyIfLeaf(RegistryRoot root, const std::string &key) override;
  bool CreateKey(RegistryRoot root, const std::string &key,
                 std::vector<std::string> *created) override;
  bool SetStringValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                      const std::string &data) override;
  bool SetNumberValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                      uint32_t data) override;
  bool DeleteKeyIfEmpty(RegistryRoot root, const std::string &key) override;
  bool ReadStoredValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                       StoredValue &value) override;
  bool WriteStoredValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                        const StoredValue &value) override;
  bool DeleteValue(RegistryRoot root, const std::string &key,
                   const std::string &valueName) override;
};

class Win32SystemInfo : public ISystemInfo {
 public:
  uint64_t TotalPhysicalMemory() override;
  uint16_t UserDefaultLanguage() override;
  bool TempPath(std::string &path) override;
  std::string CurrentDirectory() override;
  bool ChangeCurrentDirectory(const std::string &path) override;
  std::string ExpandEnvironment(const std::string &text) override;
  std::string ModulePath() override;
  std::string FromSystemCodePage(const std::string &text) override;
  // "<program data>\Game Setup\State", owned by the administrators, who
  // alone (with the system) may write there.
  bool PrivateStateFolder(std::string &path) override;
};

class Win32AccessCheck : public IAccessCheck {
 public:
  bool MayInstallForMachine() override;
};

class Win32MessageBoxes : public IMessageBoxes {
 public:
  int Show(const std::string &text, const std::string &caption, unsigned type) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;

 private:
  int waitDepth_ = 0;
  HCURSOR previousCursor_ = nullptr;
};

class Win32Session : public ISessionControl {
 public:
  bool RequestRestart() override;
};

class Win32Resources : public IPackageResources {
 public:
  ~Win32Resources() override;
  void SelectModule(const std::string &path) override;
  bool Find(const std::string &name, const unsigned char *&data, uint32_t &size) override;
  bool ReadFromFile(const std::string &name, std::string &bytes) override;

 private:
  // The module whose resources are read; nullptr when it could not be opened.
  HMODULE Module();
  // Its file: the running program's, or the selected one's full path.
  std::wstring ModuleFile() const;

  std::string path_;
  bool opened_ = false;  // the selected file has been tried
  HMODULE loaded_ = nullptr;
};

class Win32DirectX : public IDirectXLibrary {
 public:
  bool GetVersion(const std::string &dllPath, uint32_t &version, uint32_t &revision) override;
  bool RunSetup(const std::string &dllPath, const std::string &root, uint32_t flags,
                int32_t &code) override;
};

class Win32Drives : public IDrives {
 public:
  std::vector<std::string> DriveRoots() override;
  std::string VolumeLabel(const std::string &root) override;
};

class Win32Bitmaps : public IBitmaps {
 public:
  BitmapHandle LoadBitmapFile(const std::string &path) override;
  void FreeBitmap(BitmapHandle bitmap) override;
};

class Win32GameExplorer : public IGameExplorer {
 public:
  bool Remove(const std::string &dllPath, const InstanceGuid &guid) override;
  bool Register(const std::string &dllPath, const std::string &gdfPath,
                const std::string &installPath, int32_t scope, const std::vector<Task> &tasks,
                InstanceGuid &guid) override;
};

// Shell links (IShellLinkW) and SHGetFolderPathW's special folders.
class Win32ShellLinks : public IShellLinks {
 public:
  bool SpecialFolder(ShellFolder folder, std::string &path) override;
  std::string LinkExtension() override { return ".lnk"; }
  bool CreateLink(const std::string &linkPath, const std::string &target,
                  const std::string &description, const std::string &workingDirectory) override;
  bool ReadLink(const std::string &linkPath, std::string &target) override;
};

// Free space of a drive-letter root ("X:\"); anything else is not answered.
class Win32DiskSpace : public IDiskSpace {
 public:
  bool FreeBytes(const std::string &directory, uint64_t &bytes) override;
};

class Win32Processes : public IProcesses {
 public:
  bool StartCommand(const std::string &commandLine) override;
  bool OpenDocument(const std::string &path, const std::string &workingDirectory) override;
  bool RunAndWait(const std::string &path) override;
  RunOutcome RunWithArguments(const std::string &program, const std::vector<std::string> &arguments,
                              uint32_t &exitCode) override;
};

// Named mutexes, visible to every session where the system allows it
// (released by the system when the process ends, however it ends).
// SHGetFolderPathW of the Start menu's programs and the desktop.
class Win32ShortcutFolders : public IShortcutFolders {
 public:
  std::vector<std::string> Folders() override;
  std::vector<std::string> OtherUsersFolders() override;
};

class Win32RunLocks : public IRunLocks {
 public:
  ~Win32RunLocks() override;
  bool TryHold(const std::string &name) override;

 private:
  std::vector<HANDLE> held_;
};
