#pragma once
// Fakes of the system services: each records how it was called and answers
// what the test scripted. FakeServices owns one of each.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/SystemServices.h"

// Keys and value names compare without regard to ASCII case, as in the
// registry. Values are strings; one fits when its text and terminating zero
// fit into maxBytes, as a REG_SZ value does.
class FakeRegistry : public IRegistry {
 public:
  struct Query {
    RegistryRoot root;
    std::string key;
    std::string valueName;  // empty for KeyExists
  };

  void AddKey(RegistryRoot root, const std::string &key);
  // Adds the key too.
  void SetValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                const std::string &data);

  bool KeyExists(RegistryRoot root, const std::string &key) override;
  bool ReadValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                 std::string &data, uint32_t maxBytes = 256) override;
  // Keys are leaves unless another key lies below them.
  bool DeleteKeyIfLeaf(RegistryRoot root, const std::string &key) override;
  // A key without subkeys and without values.
  bool DeleteKeyIfEmpty(RegistryRoot root, const std::string &key) override;
  bool HasKey(RegistryRoot root, const std::string &key) const;
  // Creates the missing levels; keys below one of `failingKeys` (case
  // ignored) cannot be created or written.
  bool CreateKey(RegistryRoot root, const std::string &key,
                 std::vector<std::string> *created) override;
  bool SetStringValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                      const std::string &data) override;
  bool SetNumberValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                      uint32_t data) override;
  bool ReadStoredValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                       StoredValue &value) override;
  bool WriteStoredValue(RegistryRoot root, const std::string &key, const std::string &valueName,
                        const StoredValue &value) override;
  bool DeleteValue(RegistryRoot root, const std::string &key,
                   const std::string &valueName) override;
  // Every key with its values, as "ROOT\key" -> name -> data ("dword:N"
  // for numbers), keys in the case they were first written.
  std::map<std::string, std::map<std::string, std::string>> Dump() const;

  struct Write {
    RegistryRoot root;
    std::string key;
    std::string valueName;
    std::string data;  // "dword:N" for numbers
  };
  std::vector<Write> writes;
  std::vector<std::string> failingKeys;

  std::vector<Query> keyQueries;
  std::vector<Query> valueQueries;

 private:
  static std::string Fold(RegistryRoot root, const std::string &key);
  bool Fails(const std::string &key) const;
  std::map<std::string, std::map<std::string, std::string>> keys_;  // folded key -> values
  std::map<std::string, std::string> names_;  // folded key -> as first written
};

class FakeSystemInfo : public ISystemInfo {
 public:
  uint64_t TotalPhysicalMemory() override { return memory; }
  uint16_t UserDefaultLanguage() override { return language; }
  bool TempPath(std::string &path) override;
  std::string CurrentDirectory() override { return currentDirectory; }
  bool ChangeCurrentDirectory(const std::string &path) override;
  // %NAME% from `environment`, unknown names left as written.
  std::string ExpandEnvironment(const std::string &text) override;
  std::string ModulePath() override { return modulePath; }
  // privateStateFolder when set, else "private-state" made in tempPath.
  bool PrivateStateFolder(std::string &path) override;

  uint64_t memory = 512ull << 20;
  uint16_t language = 0x0409;  // English (United States)
  bool hasTempPath = true;
  std::string tempPath = "C:\\Temp\\";
  std::string privateStateFolder;
  std::string currentDirectory = "C:\\Setup";
  bool changeDirectoryResult = true;
  std::map<std::string, std::string> environment = {{"ProgramFiles", "C:\\Program Files"}};
  std::string modulePath = "C:\\Setup\\setup.exe";

  std::vector<std::string> directoryChanges;
  std::vector<std::string> expandedTexts;
};

class FakeAccessCheck : public IAccessCheck {
 public:
  bool MayInstallForMachine() override {
    ++calls;
    return answer;
  }
  bool answer = true;
  int calls = 0;
};

class FakeMessageBoxes : public IMessageBoxes {
 public:
  struct Shown {
    std::string text;
    std::string caption;
    unsigned type;
  };
  // Answers the next box with the front of `answers`; once they are used up,
  // IDYES for Yes/No boxes and IDOK for all others.
  int Show(const std::string &text, const std::string &caption, unsigned type) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;

  std::deque<int> answers;
  std::vector<Shown> shown;
  int waitBegins = 0;
  int waitEnds = 0;
  int waitDepth = 0;     // begins not yet ended
  int maxWaitDepth = 0;  // deepest nesting seen
};

class FakeSession : public ISessionControl {
 public:
  bool RequestRestart() override {
    ++restartRequests;
    return answer;
  }
  bool answer = true;
  int restartRequests = 0;
};

// Resources per module ("" is the running executable). Names compare exactly,
// so a caller that forgets to upper-case finds nothing, as the real lookup
// of an upper-cased resource name would.
class FakeResources : public IPackageResources {
 public:
  void Add(const std::string &name, const std::string &bytes, const std::string &module = "");
  // A module that cannot be opened: every lookup in it fails.
  void MakeUnopenable(const std::string &module) { unopenable_.push_back(module); }

  void SelectModule(const std::string &path) override;
  bool Find(const std::string &name, const unsigned char *&data, uint32_t &size) override;

  std::vector<std::string> selectedModules;
  std::vector<std::string> lookups;

 private:
  std::string current_;
  std::map<std::pair<std::string, std::string>, std::string> resources_;
  std::vector<std::string> unopenable_;
};

class FakeDirectX : public IDirectXLibrary {
 public:
  bool GetVersion(const std::string &dllPath, uint32_t &version, uint32_t &revision) override;

  bool available = true;  // the library, its entry and the call succeed
  uint32_t version = 0x00040009;
  uint32_t revision = 0x00000904;
  std::vector<std::string> libraryPaths;

  // The setup: libraries at paths in `loadable` (any path while
  // `loadsAnyLibrary`) load and answer `setupCode`.
  bool RunSetup(const std::string &dllPath, const std::string &root, uint32_t flags,
                int32_t &code) override;
  struct SetupCall {
    std::string dllPath;
    std::string root;
    uint32_t flags;
  };
  std::vector<std::string> loadable;
  bool loadsAnyLibrary = true;
  int32_t setupCode = 0;
  std::vector<SetupCall> setupCalls;  // loaded libraries only
  std::vector<std::string> setupAttempts;
};

// Drives with labels whose roots are real directories, so that the check
// file of a disc can be an ordinary file in a test's temporary directory.
class FakeDrives : public IDrives {
 public:
  struct Drive {
    std::string root;  // ends with a separator
    std::string label;
  };
  std::vector<std::string> DriveRoots() override;
  std::string VolumeLabel(const std::string &root) override;

  std::vector<Drive> drives;
  int enumerations = 0;
};

// Bitmaps that "load" when their path is in `loadable`.
class FakeBitmaps : public IBitmaps {
 public:
  BitmapHandle LoadBitmapFile(const std::string &path) override;
  void FreeBitmap(BitmapHandle bitmap) override;

  std::vector<std::string> loadable;
  std::vector<std::string> attempts;
  int freed = 0;

 private:
  std::vector<std::string> handles_;  // a handle is 1 + an index here
};

class FakeGameExplorer : public IGameExplorer {
 public:
  struct Removal {
    std::string dllPath;
    InstanceGuid guid;
  };
  bool Remove(const std::string &dllPath, const InstanceGuid &guid) override {
    removals.push_back({dllPath, guid});
    return loadable;
  }
  bool loadable = true;  // false: as if the library cannot be loaded
  std::vector<Removal> removals;

  bool Register(const std::string &dllPath, const std::string &gdfPath,
                const std::string &installPath, int32_t scope, const std::vector<Task> &tasks,
                InstanceGuid &guid) override {
    registrations.push_back({dllPath, gdfPath, installPath, scope, tasks});
    guid = registerSucceeds ? instance : InstanceGuid();
    return registerSucceeds;
  }
  struct Registration {
    std::string dllPath;
    std::string gdfPath;
    std::string installPath;
    int32_t scope;
    std::vector<Task> tasks;
  };
  bool registerSucceeds = true;
  InstanceGuid instance{0xABCD, 0x12, 0x3456, {0x01, 0xAB, 0x0C, 0xDE, 0x0F, 0x10, 0x2, 0x3}};
  std::vector<Registration> registrations;
};

// Shortcuts in memory: folders by role, links by path.
class FakeShellLinks : public IShellLinks {
 public:
  bool SpecialFolder(ShellFolder folder, std::string &path) override {
    const auto found = folders.find(folder);
    if (found == folders.end()) return false;
    path = found->second;
    return true;
  }
  std::string LinkExtension() override { return ".lnk"; }
  bool CreateLink(const std::string &linkPath, const std::string &target,
                  const std::string &description, const std::string &workingDirectory) override {
    links.push_back({linkPath, target, description, workingDirectory});
    return saves;
  }
  bool ReadLink(const std::string &linkPath, std::string &target) override {
    for (const Link &link : links)
      if (link.path == linkPath) {
        target = link.target;
        return true;
      }
    return false;
  }
  struct Link {
    std::string path;
    std::string target;
    std::string description;
    std::string workingDirectory;
  };
  std::map<ShellFolder, std::string> folders;
  bool saves = true;
  std::vector<Link> links;
};

// Free space per directory prefix (case ignored, longest prefix wins);
// directories without an entry get `otherBytes`, or no answer when
// `answersOthers` is false.
class FakeDiskSpace : public IDiskSpace {
 public:
  bool FreeBytes(const std::string &directory, uint64_t &bytes) override;

  std::map<std::string, uint64_t> freeByPrefix;
  uint64_t otherBytes = 1ull << 40;
  bool answersOthers = true;
  std::vector<std::string> queries;
};

// Records the programs and documents it was asked to start; paths listed in
// `failing` do not start.
class FakeProcesses : public IProcesses {
 public:
  struct Started {
    char how;  // 'E' command line, 'O' shell open, 'W' run and wait
    std::string path;
    std::string workingDirectory;
  };
  bool StartCommand(const std::string &commandLine) override;
  bool OpenDocument(const std::string &path, const std::string &workingDirectory) override;
  bool RunAndWait(const std::string &path) override;
  // Answers `runOutcome` with `runExitCode`.
  RunOutcome RunWithArguments(const std::string &program, const std::vector<std::string> &arguments,
                              uint32_t &exitCode) override {
    runs.push_back({program, arguments});
    exitCode = runExitCode;
    return runOutcome;
  }
  struct Run {
    std::string program;
    std::vector<std::string> arguments;
  };
  std::vector<Run> runs;
  RunOutcome runOutcome = RunOutcome::Exited;
  uint32_t runExitCode = 0;

  std::vector<std::string> failing;
  std::vector<Started> started;
  // The current directory of `system` when a command line started.
  FakeSystemInfo *system = nullptr;

 private:
  bool Record(char how, const std::string &path, const std::string &directory);
};

class FakeRunLocks : public IRunLocks {
 public:
  bool TryHold(const std::string &name) override {
    asked.push_back(name);
    return heldElsewhere.count(name) == 0;
  }
  std::set<std::string> heldElsewhere;
  std::vector<std::string> asked;
};

class FakeServices {
 public:
  SetupServices Services();

  FakeRegistry registry;
  FakeSystemInfo system;
  FakeAccessCheck access;
  FakeMessageBoxes messageBoxes;
  FakeSession session;
  FakeResources resources;
  FakeDirectX directx;
  FakeDrives drives;
  FakeBitmaps bitmaps;
  FakeGameExplorer gameExplorer;
  FakeDiskSpace diskSpace;
  FakeProcesses processes;
  FakeRunLocks runLocks;
  FakeShellLinks shellLinks;
};
