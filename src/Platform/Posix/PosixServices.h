#pragma once
// The native (POSIX) implementations of the system services. The machine
// has no registry, no package resources and no DirectX; the rest maps to the
// nearest POSIX equivalent so the installer core and the tools run on Linux.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/SystemServices.h"

// A registry store file under the user's XDG data folder (the format is
// told in PosixRegistry.cpp).
class PosixRegistry : public IRegistry {
 public:
  bool KeyExists(RegistryRoot root, const std::string &key) override;
  bool DeleteKeyIfLeaf(RegistryRoot root, const std::string &key) override;
  bool ReadValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                 std::string &data, uint32_t maxBytes) override;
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
  // Where the store lies; empty when neither XDG_DATA_HOME nor HOME is set.
  std::string StorePath() const;
  static constexpr uint32_t kStoredText = 1;    // REG_SZ
  static constexpr uint32_t kStoredNumber = 4;  // REG_DWORD

 private:
  struct Value {
    std::string name;
    bool number = false;
    std::string data;
  };
  struct Key {
    std::string name;
    std::map<std::string, Value> values;  // by upper-cased name
  };
  struct Store {
    bool valid = false;               // read from a file of ours (or none)
    std::map<std::string, Key> keys;  // "<root>:<upper-cased key>"
  };
  Store Load() const;
  bool Save(const Store &store) const;
  bool SetValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                bool number, const std::string &data);
};

class PosixSystemInfo : public ISystemInfo {
 public:
  uint64_t TotalPhysicalMemory() override;
  uint16_t UserDefaultLanguage() override;
  bool TempPath(std::string &path) override;
  std::string CurrentDirectory() override;
  bool ChangeCurrentDirectory(const std::string &path) override;
  std::string ExpandEnvironment(const std::string &text) override;
  std::string ModulePath() override;
  // $XDG_DATA_HOME/game-setup/state, this user's alone.
  bool PrivateStateFolder(std::string &path) override;
};

class PosixAccessCheck : public IAccessCheck {
 public:
  bool MayInstallForMachine() override;
};

class PosixMessageBoxes : public IMessageBoxes {
 public:
  int Show(const std::string &text, const std::string &caption, unsigned type) override;
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
};

class PosixSession : public ISessionControl {
 public:
  bool RequestRestart() override;
};

class PeModuleResources;

// Reads the data resources of the selected module file itself. The running
// program is no Windows executable natively, so without a selected module
// nothing is found.
class PosixResources : public IPackageResources {
 public:
  void SelectModule(const std::string &path) override;
  bool Find(const std::string &name, const unsigned char *&data, uint32_t &size) override;
  bool ReadFromFile(const std::string &name, std::string &bytes) override;
  const std::string &SelectedModule() const { return path_; }

 private:
  PeModuleResources *Module();

  std::string path_;
  bool opened_ = false;
  std::shared_ptr<PeModuleResources> module_;
  // Modules selected before: the bytes they handed out stay valid.
  std::vector<std::shared_ptr<PeModuleResources>> earlier_;
};

class PosixDirectX : public IDirectXLibrary {
 public:
  bool GetVersion(const std::string &dllPath, uint32_t &version, uint32_t &revision) override;
  // The redistributable is a Windows program: not run natively, a success.
  bool RunSetup(const std::string &dllPath, const std::string &root, uint32_t flags,
                int32_t &code) override;
};

// Linux has no drive letters: no drive holds a disc natively.
class PosixDrives : public IDrives {
 public:
  std::vector<std::string> DriveRoots() override { return {}; }
  std::string VolumeLabel(const std::string &) override { return {}; }
};

// No bitmaps natively: the headless user interface shows no pictures.
class PosixBitmaps : public IBitmaps {
 public:
  BitmapHandle LoadBitmapFile(const std::string &) override { return nullptr; }
  void FreeBitmap(BitmapHandle) override {}
};

// No Game Explorer natively: a registration only checks that the helper
// library was installed (its absence still fails the installation), and
// nothing is there to remove.
class PosixGameExplorer : public IGameExplorer {
 public:
  bool Remove(const std::string &, const InstanceGuid &) override { return false; }
  bool Register(const std::string &dllPath, const std::string &gdfPath,
                const std::string &installPath, int32_t scope, const std::vector<Task> &tasks,
                InstanceGuid &guid) override;
};

// Shortcuts as freedesktop launchers (.desktop files) in the user's
// applications folder (the program group becomes subfolders, which menus
// show as the group) and on the desktop. There is no machine-wide folder a
// user may write, so the all-users folders are the user's own.
class PosixShellLinks : public IShellLinks {
 public:
  bool SpecialFolder(ShellFolder folder, std::string &path) override;
  std::string LinkExtension() override { return ".desktop"; }
  bool CreateLink(const std::string &linkPath, const std::string &target,
                  const std::string &description, const std::string &workingDirectory) override;
  bool ReadLink(const std::string &linkPath, std::string &target) override;
};

// Free space of the file system that holds the directory (or its nearest
// existing parent).
class PosixDiskSpace : public IDiskSpace {
 public:
  bool FreeBytes(const std::string &directory, uint64_t &bytes) override;
};

// The installed product is a Windows program: natively its finishing actions
// are only reported as a diagnostic line, never started.
class PosixProcesses : public IProcesses {
 public:
  bool StartCommand(const std::string &commandLine) override;
  bool OpenDocument(const std::string &path, const std::string &workingDirectory) override;
  bool RunAndWait(const std::string &path) override;
  // Not run natively (a Windows program): a diagnostic line and exit code 0.
  RunOutcome RunWithArguments(const std::string &program, const std::vector<std::string> &arguments,
                              uint32_t &exitCode) override;
};

// Lock files in the temporary folder, held with flock (released by the
// system when the process ends, however it ends).
// The launcher folders: $XDG_DATA_HOME/applications and the desktop.
class PosixShortcutFolders : public IShortcutFolders {
 public:
  std::vector<std::string> Folders() override;
};

class PosixRunLocks : public IRunLocks {
 public:
  ~PosixRunLocks() override;
  bool TryHold(const std::string &name) override;

 private:
  std::vector<std::pair<int, std::string>> held_;  // descriptor, file name
};
