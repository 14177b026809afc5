#pragma once
// The native (POSIX) implementations of the system services. The machine
// has no registry, no package resources and no DirectX; the rest maps to the
// nearest POSIX equivalent so the installer core and the tools run on Linux.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/SystemServices.h"

class PosixRegistry : public IRegistry {
public:
  bool KeyExists(RegistryRoot root, const std::string &key) override;
  bool DeleteKeyIfLeaf(RegistryRoot, const std::string &) override { return false; }
  bool ReadValue(RegistryRoot root, const std::string &key,
                 const std::string &valueName, std::string &data,
                 uint32_t maxBytes) override;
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
};

class PosixAccessCheck : public IAccessCheck {
public:
  bool MayInstallForMachine() override;
};

class PosixMessageBoxes : public IMessageBoxes {
public:
  int Show(const std::string &text, const std::string &caption,
                 unsigned type) override;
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
  bool Find(const std::string &name, const unsigned char *&data,
            uint32_t &size) override;
  const std::string &SelectedModule() const { return path_; }

private:
  std::string path_;
  bool opened_ = false;
  std::shared_ptr<PeModuleResources> module_;
  // Modules selected before: the bytes they handed out stay valid.
  std::vector<std::shared_ptr<PeModuleResources>> earlier_;
};

class PosixDirectX : public IDirectXLibrary {
public:
  bool GetVersion(const std::string &dllPath, uint32_t &version,
                  uint32_t &revision) override;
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

// No Game Explorer natively: nothing was registered, nothing to remove.
class PosixGameExplorer : public IGameExplorer {
public:
  bool Remove(const std::string &, const InstanceGuid &) override { return false; }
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
  bool OpenDocument(const std::string &path,
                    const std::string &workingDirectory) override;
  bool RunAndWait(const std::string &path) override;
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
  std::vector<int> held_;
};
