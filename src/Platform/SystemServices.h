#pragma once
// The seam between the installer and the operating system. Each interface is
// named by the role it plays for the installer; production wires the Win32
// (or POSIX) implementations, tests wire fakes that record calls and return
// scripted answers.

#include <cstdint>
#include <string>
#include <vector>

#include "Strings/TextUtil.h"

enum class RegistryRoot { LocalMachine, ClassesRoot, CurrentUser };

class IRegistry {
 public:
  virtual ~IRegistry() = default;
  // True when the key can be opened (it is closed again at once).
  virtual bool KeyExists(RegistryRoot root, const std::string& key) = 0;
  // Reads a value of any type into at most maxBytes bytes; false when the key
  // or the value is missing or does not fit.
  virtual bool ReadValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                         std::string& data, uint32_t maxBytes = 256) = 0;
  // Deletes the key (its values go with it) unless it has subkeys; false
  // when it is missing, has subkeys, or cannot be deleted.
  virtual bool DeleteKeyIfLeaf(RegistryRoot root, const std::string& key) = 0;
  // Opens the key, creating it and any missing key on the way. created
  // (when given) receives the levels that did not exist before, from the
  // root down. False when the key can be neither opened nor created.
  virtual bool CreateKey(RegistryRoot /*root*/, const std::string& /*key*/,
                         std::vector<std::string>* /*created*/ = nullptr) {
    return false;
  }
  // Writes a string value (REG_SZ) or a 32-bit number (REG_DWORD) into an
  // existing or new key; an empty name is the key's default value. False
  // when the key cannot be opened or created or the value not written.
  virtual bool SetStringValue(RegistryRoot /*root*/, const std::string& /*key*/,
                              const std::string& /*valueName*/, const std::string& /*data*/) {
    return false;
  }
  virtual bool SetNumberValue(RegistryRoot /*root*/, const std::string& /*key*/,
                              const std::string& /*valueName*/, uint32_t /*data*/) {
    return false;
  }
  // Deletes the key only when it has neither subkeys nor values (one the
  // installer created on the way to its own); false otherwise. Stores that
  // cannot tell keep every key.
  virtual bool DeleteKeyIfEmpty(RegistryRoot, const std::string&) { return false; }

  // A value exactly as stored, so that one a run overwrote can be put back:
  // its type (the system's numbers: 1 text, 4 a 32-bit number, ...) and
  // its bytes (natively text in UTF-8 and numbers as four bytes, low first).
  struct StoredValue {
    uint32_t type = 0;
    std::string bytes;
  };
  // False when the key or the value is missing (or cannot be read).
  virtual bool ReadStoredValue(RegistryRoot, const std::string& /*key*/,
                               const std::string& /*valueName*/, StoredValue& /*value*/) {
    return false;
  }
  virtual bool WriteStoredValue(RegistryRoot, const std::string& /*key*/,
                                const std::string& /*valueName*/, const StoredValue& /*value*/) {
    return false;
  }
  // Deletes one value; true also when it was not there.
  virtual bool DeleteValue(RegistryRoot, const std::string& /*key*/,
                           const std::string& /*valueName*/) {
    return false;
  }
};

class ISystemInfo {
 public:
  virtual ~ISystemInfo() = default;
  // Total physical memory in bytes.
  virtual uint64_t TotalPhysicalMemory() = 0;
  // The user's default language identifier (primary language in the low 10 bits).
  virtual uint16_t UserDefaultLanguage() = 0;
  // The user's temporary directory, ending in a backslash; false when unknown.
  virtual bool TempPath(std::string& path) = 0;
  // The process's current directory (without a guaranteed trailing separator).
  virtual std::string CurrentDirectory() = 0;
  virtual bool ChangeCurrentDirectory(const std::string& path) = 0;
  // Replaces %NAME% references by the environment's values.
  virtual std::string ExpandEnvironment(const std::string& text) = 0;
  // Full path of the running executable.
  virtual std::string ModulePath() = 0;
  // Text in the system's code page (the ANSI code page on Windows) as UTF-8:
  // what older programs wrote. Natively Windows-1252.
  virtual std::string FromSystemCodePage(const std::string& text) {
    return Windows1252ToUtf8(text);
  }
  // A folder of the machine's in which only administrators (natively: only
  // this user) can write, made on first use, for what a later run must be
  // able to trust (the journal of a run). Never one that a program with the
  // player's ordinary rights could have made or can change: false when it
  // cannot be made so.
  virtual bool PrivateStateFolder(std::string& /*path*/) { return false; }
};

class IAccessCheck {
 public:
  virtual ~IAccessCheck() = default;
  // True when the user may install for the whole machine: write access to the
  // program folder and to the machine-wide settings store.
  virtual bool MayInstallForMachine() = 0;
};

// Message box types and answers, with the values of the Windows API.
enum : unsigned {
  kMbOk = 0x0,
  kMbYesNo = 0x4,
  kMbIconHand = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconExclamation = 0x30,
  kMbIconInformation = 0x40,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // Shows a modal message box and returns the button pressed.
  virtual int Show(const std::string& text, const std::string& caption, unsigned type) = 0;
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
};

class ISessionControl {
 public:
  virtual ~ISessionControl() = default;
  // Asks the system to restart the computer; false when it refused.
  virtual bool RequestRestart() = 0;
};

class IPackageResources {
 public:
  virtual ~IPackageResources() = default;
  // Selects the module whose data resources are read: empty for the running
  // executable, otherwise a file opened as data only (no code of it runs).
  virtual void SelectModule(const std::string& path) = 0;
  // The RCDATA resource of that (already upper-cased) name; false when absent.
  virtual bool Find(const std::string& name, const unsigned char*& data, uint32_t& size) = 0;
  // The same resource's bytes, read from the module's file into bytes: for
  // a large resource read once and let go (the file list), whose pages in
  // memory are then never touched and never count to the process. False
  // when it cannot be had that way; Find may still give it.
  virtual bool ReadFromFile(const std::string& /*name*/, std::string& bytes) {
    bytes.clear();
    return false;
  }
};

class IDirectXLibrary {
 public:
  virtual ~IDirectXLibrary() = default;
  // Loads the DirectX setup library at dllPath and asks it for the installed
  // version; false (and both numbers 0) when the library, its entry or the
  // call fails.
  virtual bool GetVersion(const std::string& dllPath, uint32_t& version, uint32_t& revision) = 0;
  // Loads the setup library at dllPath (a full path; nothing else is
  // searched) and runs its installation with the redistributable's files in
  // root. False when the library cannot be loaded; otherwise code is the
  // installation's answer (0 installed, above 0 restart needed, below 0
  // failed), -1 when the library lacks the installing entry.
  virtual bool RunSetup(const std::string& /*dllPath*/, const std::string& /*root*/,
                        uint32_t /*flags*/, int32_t& code) {
    code = -1;
    return false;
  }
};

class IDrives {
 public:
  virtual ~IDrives() = default;
  // Roots of all drives in the order the system lists them ("C:\", "D:\", ...).
  virtual std::vector<std::string> DriveRoots() = 0;
  // Volume label of the medium in a drive; empty when there is none.
  virtual std::string VolumeLabel(const std::string& root) = 0;
};

// Opaque handle of a loaded bitmap.
using BitmapHandle = void*;

class IBitmaps {
 public:
  virtual ~IBitmaps() = default;
  // Loads a bitmap file at its own size; nullptr when it cannot be loaded.
  virtual BitmapHandle LoadBitmapFile(const std::string& path) = 0;
  virtual void FreeBitmap(BitmapHandle bitmap) = 0;
};

// The instance identifier of a Game Explorer registration.
struct InstanceGuid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
  // No instance: what a system without Game Explorer gives.
  bool IsNull() const {
    for (uint8_t b : data4)
      if (b) return false;
    return data1 == 0 && data2 == 0 && data3 == 0;
  }
};

class IGameExplorer {
 public:
  virtual ~IGameExplorer() = default;
  // Loads the Game Explorer installation library at dllPath and removes the
  // registration and its tasks (each entry only when the library exports
  // it). False when the library cannot be loaded.
  virtual bool Remove(const std::string& dllPath, const InstanceGuid& guid) = 0;

  // One play or support task of a registration.
  struct Task {
    int32_t kind = 0;   // 0 play, 1 support
    int32_t index = 0;  // position in its own list
    std::string name;
    std::string path;
    std::string arguments;
  };
  // Loads the library at dllPath (a full path; nothing else is searched),
  // registers the game (description file, installation folder, scope 2 for
  // the current user or 3 for all users) and creates its tasks. False when
  // the library cannot be loaded, lacks the registering or the task entry,
  // or the registration fails; then no task is created. guid receives the
  // registered instance.
  virtual bool Register(const std::string& /*dllPath*/, const std::string& /*gdfPath*/,
                        const std::string& /*installPath*/, int32_t /*scope*/,
                        const std::vector<Task>& /*tasks*/, InstanceGuid& /*guid*/) {
    return false;
  }
};

class IDiskSpace {
 public:
  virtual ~IDiskSpace() = default;
  // Free bytes on the volume that would hold the directory; false when the
  // question cannot be answered (no such volume, not a local root, a failed
  // query).
  virtual bool FreeBytes(const std::string& directory, uint64_t& bytes) = 0;
};

// Starting the installed product's programs and documents after the install.
class IProcesses {
 public:
  virtual ~IProcesses() = default;
  // Starts a command line with its window shown; does not wait.
  virtual bool StartCommand(const std::string& commandLine) = 0;
  // Opens a file through the shell's "open" verb in workingDirectory.
  virtual bool OpenDocument(const std::string& path, const std::string& workingDirectory) = 0;
  // Starts the program and returns once it has ended (or can no longer be
  // asked); false when it could not be started.
  virtual bool RunAndWait(const std::string& path) = 0;

  enum class RunOutcome { Exited, NotFound, NotStarted };
  // Starts the program with the argument list (the program's own name
  // first, as C programs see it) and waits for its end. exitCode is set
  // when it ran; NotFound when the file does not exist.
  virtual RunOutcome RunWithArguments(const std::string& /*program*/,
                                      const std::vector<std::string>& /*arguments*/,
                                      uint32_t& /*exitCode*/) {
    return RunOutcome::NotStarted;
  }
};

// Locks between installer processes, so that two runs never install the
// same product or into the same folder at once.
// The shell's special folders that receive shortcuts.
enum class ShellFolder { CommonPrograms, Programs, CommonDesktop, Desktop };

// Shortcuts: the launcher files of the desktop and the start menu.
class IShellLinks {
 public:
  virtual ~IShellLinks() = default;
  // The folder's path (without a trailing separator); false when the system
  // provides no such folder.
  virtual bool SpecialFolder(ShellFolder folder, std::string& path) = 0;
  // The file name extension of a link file (".lnk" on Windows).
  virtual std::string LinkExtension() = 0;
  // Writes the link file at linkPath, replacing one that is there; true
  // when it was saved.
  virtual bool CreateLink(const std::string& linkPath, const std::string& target,
                          const std::string& description, const std::string& workingDirectory) = 0;
  // The program a link file starts (a .desktop file's Exec program, else its
  // Path); false when the file is no link or cannot be read.
  virtual bool ReadLink(const std::string& /*linkPath*/, std::string& /*target*/) { return false; }
};

class IRunLocks {
 public:
  virtual ~IRunLocks() = default;
  // Takes the lock of that name (compared without regard to ASCII case) for
  // the rest of the process's life; false while another process holds it.
  virtual bool TryHold(const std::string& name) = 0;
};

// The folders that hold shortcuts: the Start menu's programs and the desktop,
// for all users and for the current user (natively the launcher folders).
class IShortcutFolders {
 public:
  virtual ~IShortcutFolders() = default;
  // The folders that could be found, without a final separator.
  virtual std::vector<std::string> Folders() = 0;
  // The same folders of the machine's other users, that are there: a product
  // installed by one user may be removed by another (an administrator).
  virtual std::vector<std::string> OtherUsersFolders() { return {}; }
};

// Everything the installer core needs from the system, handed to
// CSetupObject when it is made. Not owned.
struct SetupServices {
  IRegistry* registry = nullptr;
  ISystemInfo* system = nullptr;
  IAccessCheck* access = nullptr;
  IMessageBoxes* messageBoxes = nullptr;
  ISessionControl* session = nullptr;
  IPackageResources* resources = nullptr;
  IDirectXLibrary* directx = nullptr;
  IDrives* drives = nullptr;
  IBitmaps* bitmaps = nullptr;
  IGameExplorer* gameExplorer = nullptr;
  IDiskSpace* diskSpace = nullptr;
  IProcesses* processes = nullptr;
  IRunLocks* runLocks = nullptr;
  IShellLinks* shellLinks = nullptr;
  IShortcutFolders* shortcutFolders = nullptr;
};

// The real implementations of the platform the program is built for
// (Win32 in the Windows builds, POSIX natively).
class PlatformServices {
 public:
  PlatformServices();
  ~PlatformServices();
  PlatformServices(const PlatformServices&) = delete;
  PlatformServices& operator=(const PlatformServices&) = delete;
  const SetupServices& Services() const { return services_; }

 private:
  struct Impl;
  Impl* impl_;
  SetupServices services_;
};
