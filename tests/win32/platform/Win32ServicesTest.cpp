// The Win32 services against the real system (run under wine64).
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "Os/FileOps.h"
#include "Platform/SystemServices.h"
#include "Platform/Win32/WideText.h"

namespace {

// One key name is used under both CurrentUser and LocalMachine; TearDown removes it from every
// root where Create made it.
const char kTestKey[] = "Software\\GameSetupPlatformTest";

// Each char is cast to unsigned char before std::tolower, because passing a negative char value to
// tolower is undefined.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Keeps everything up to and including the last backslash, so callers append a file name directly;
// with no backslash, npos + 1 wraps to 0 and the result is empty.
std::string ModuleDirectory() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\') + 1);
}

// services is bound to platform's services, so it must stay declared after platform, which is
// initialised first.
class Win32ServicesTest : public ::testing::Test {
 protected:
  PlatformServices platform;
  const SetupServices &services = platform.Services();
};

// --- registry ---------------------------------------------------------------

// Creates the test key below a root with a few values and removes it again.
class RegistryFixture : public Win32ServicesTest {
 protected:
  // bytes is the raw value data as stored; string types carry their terminator only where the
  // explicit length includes it.
  struct Value {
    const char *name;
    DWORD type;
    std::string bytes;
  };

  // The root is recorded only after the key exists, so TearDown deletes only what it created. The
  // "Nested" subkey gives the key a child for the leaf and empty checks. Return codes from the
  // value writes are not checked.
  bool Create(HKEY root) {
    HKEY key = nullptr;
    if (RegCreateKeyA(root, kTestKey, &key) != ERROR_SUCCESS) return false;
    created_.push_back(root);
    HKEY sub = nullptr;
    if (RegCreateKeyA(key, "Nested", &sub) == ERROR_SUCCESS) RegCloseKey(sub);
    for (const Value &v : Values())
      RegSetValueExA(key, v.name, 0, v.type, reinterpret_cast<const BYTE *>(v.bytes.data()),
                     static_cast<DWORD>(v.bytes.size()));
    RegCloseKey(key);
    return true;
  }

  // "Path" is 16 bytes (15 characters plus the terminator), "Unterminated" stops at 8 bytes with
  // no zero, "Empty" is a single zero byte, and the empty name is the key's default value.
  static std::vector<Value> Values() {
    return {
        {"Path", REG_SZ, std::string("C:\\Games\\Vantor\0", 16)},
        {"Unterminated", REG_SZ, "C:\\Games"},
        {"Empty", REG_SZ, std::string("\0", 1)},
        {"Expand", REG_EXPAND_SZ, std::string("%ProgramFiles%\\Vantor\0", 22)},
        {"Number", REG_DWORD, std::string("\x33\x22\x11\x00", 4)},
        {"Blob", REG_BINARY, std::string("\x01\x00\x02\x00", 4)},
        {"", REG_SZ, std::string("default\0", 8)},
    };
  }

  // "Nested" is deleted before its parent because RegDeleteKeyA does not remove a key that still
  // has subkeys.
  void TearDown() override {
    for (HKEY root : created_) {
      std::string nested = std::string(kTestKey) + "\\Nested";
      RegDeleteKeyA(root, nested.c_str());
      RegDeleteKeyA(root, kTestKey);
    }
  }

  std::vector<HKEY> created_;
};

TEST_F(RegistryFixture, KeyExistsForCreatedKeysOnly) {
  ASSERT_TRUE(Create(HKEY_CURRENT_USER));
  IRegistry &registry = *services.registry;
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::CurrentUser, kTestKey));
  // Key names are matched without regard to case, both for the lowered test key and for the
  // upper-cased subkey.
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::CurrentUser, Lower(kTestKey) + "\\NESTED"));
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::CurrentUser, std::string(kTestKey) + "\\Missing"));
  // This test created the key under CurrentUser only, so LocalMachine must not show it; that
  // depends on other tests' TearDown having removed their copies.
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::LocalMachine, kTestKey));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::LocalMachine, "SOFTWARE"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::ClassesRoot, ".exe"));
  // Opened keys are closed again: the key can be deleted right after.
  std::string nested = std::string(kTestKey) + "\\Nested";
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, nested.c_str()), ERROR_SUCCESS);
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::CurrentUser, nested));
}

TEST_F(RegistryFixture, DeleteKeyIfLeafKeepsKeysWithSubkeys) {
  ASSERT_TRUE(Create(HKEY_LOCAL_MACHINE));
  IRegistry &registry = *services.registry;
  const std::string nested = std::string(kTestKey) + "\\Nested";
  // The key still has "Nested" under it, so it is kept; once "Nested" is gone, the values alone do
  // not stop the deletion.
  EXPECT_FALSE(registry.DeleteKeyIfLeaf(RegistryRoot::LocalMachine, kTestKey));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::LocalMachine, kTestKey));
  EXPECT_TRUE(registry.DeleteKeyIfLeaf(RegistryRoot::LocalMachine, nested));
  EXPECT_TRUE(registry.DeleteKeyIfLeaf(RegistryRoot::LocalMachine, kTestKey))
      << "values go with it";
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::LocalMachine, kTestKey));
  EXPECT_FALSE(registry.DeleteKeyIfLeaf(RegistryRoot::LocalMachine, kTestKey));
}

TEST_F(RegistryFixture, DeleteKeyIfEmptyKeepsKeysWithSubkeysOrValues) {
  ASSERT_TRUE(Create(HKEY_LOCAL_MACHINE));
  IRegistry &registry = *services.registry;
  const std::string nested = std::string(kTestKey) + "\\Nested";
  // DeleteKeyIfEmpty is stricter than DeleteKeyIfLeaf: a key with values but no subkeys is still
  // kept.
  EXPECT_FALSE(registry.DeleteKeyIfEmpty(RegistryRoot::LocalMachine, kTestKey));
  EXPECT_TRUE(registry.DeleteKeyIfEmpty(RegistryRoot::LocalMachine, nested));
  EXPECT_FALSE(registry.DeleteKeyIfEmpty(RegistryRoot::LocalMachine, kTestKey)) << "it has values";
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::LocalMachine, kTestKey));
  // Removes every value, the default one included, reopening the key each time, so the key ends up
  // with neither subkeys nor values.
  for (const Value &v : Values()) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kTestKey, &key), ERROR_SUCCESS);
    RegDeleteValueA(key, v.name);
    RegCloseKey(key);
  }
  EXPECT_TRUE(registry.DeleteKeyIfEmpty(RegistryRoot::LocalMachine, kTestKey));
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::LocalMachine, kTestKey));
}

// Only CurrentUser and LocalMachine get the key, so the ClassesRoot case finds nothing.
TEST_F(RegistryFixture, ReadValueGivesTheBytesWithoutTheStringTerminator) {
  ASSERT_TRUE(Create(HKEY_CURRENT_USER));
  ASSERT_TRUE(Create(HKEY_LOCAL_MACHINE)) << "the tests run as an administrator-like user";
  struct Case {
    RegistryRoot root;
    std::string key;
    const char *value;
    uint32_t maxBytes;
    bool ok;
    std::string data;
  } cases[] = {
      {RegistryRoot::CurrentUser, kTestKey, "Path", 256, true, "C:\\Games\\Vantor"},
      {RegistryRoot::LocalMachine, kTestKey, "Path", 256, true, "C:\\Games\\Vantor"},
      {RegistryRoot::CurrentUser, Lower(kTestKey), "PATH", 16, true, "C:\\Games\\Vantor"},
      {RegistryRoot::CurrentUser, kTestKey, "Path", 15, false, ""},
      {RegistryRoot::CurrentUser, kTestKey, "Unterminated", 256, true, "C:\\Games"},
      {RegistryRoot::CurrentUser, kTestKey, "Empty", 256, true, ""},
      {RegistryRoot::CurrentUser, kTestKey, "Expand", 256, true, "%ProgramFiles%\\Vantor"},
      {RegistryRoot::CurrentUser, kTestKey, "Number", 256, true,
       std::string("\x33\x22\x11\x00", 4)},
      {RegistryRoot::CurrentUser, kTestKey, "Blob", 4, true, std::string("\x01\x00\x02\x00", 4)},
      {RegistryRoot::CurrentUser, kTestKey, "", 256, true, "default"},
      {RegistryRoot::CurrentUser, kTestKey, "Missing", 256, false, ""},
      {RegistryRoot::CurrentUser, std::string(kTestKey) + "\\Missing", "Path", 256, false, ""},
      {RegistryRoot::ClassesRoot, kTestKey, "Path", 256, false, ""},
  };
  // data starts as "before", so a failing read has to leave the output untouched. The limit counts
  // the terminator: "Path" is 15 characters plus a zero, so 16 passes and 15 fails. "Blob" has no
  // terminator, so exactly 4 fits.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key + " / " + c.value + " / " + std::to_string(c.maxBytes));
    std::string data = "before";
    EXPECT_EQ(services.registry->ReadValue(c.root, c.key, c.value, data, c.maxBytes), c.ok);
    EXPECT_EQ(data, c.ok ? c.data : std::string("before"));
  }
}

// A folder in another language, written wide as the installer writes it,
// reads back as UTF-8 (an earlier installation's folder, the uninstaller's
// check of the product key); a key named so is removed when empty.
TEST_F(RegistryFixture, ValuesAndKeysInAnyLanguage) {
  // The value is written through the wide API with its terminator, as an installer writing wide
  // text would, and then read back through the UTF-8 interface.
  ASSERT_TRUE(Create(HKEY_CURRENT_USER));
  const std::wstring key = WideFromUtf8(kTestKey);
  const std::wstring folder = L"C:\\Spiele\\Gr\u00f6\u00dfe Edition \u0418\u0433\u0440\u0430";
  HKEY handle = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, key.c_str(), &handle), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(handle, L"Ordner \u00e4", 0, REG_SZ,
                           reinterpret_cast<const BYTE *>(folder.c_str()),
                           static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(handle);
  const std::string expected = Utf8FromWide(folder);
  std::string data;
  EXPECT_TRUE(services.registry->ReadValue(RegistryRoot::CurrentUser, kTestKey, "Ordner \xC3\xA4",
                                           data, 256));
  EXPECT_EQ(data, expected);
  EXPECT_FALSE(services.registry->ReadValue(RegistryRoot::CurrentUser, kTestKey, "Ordner \xC3\xA4",
                                            data, static_cast<uint32_t>(expected.size())))
      << "the limit counts the UTF-8 bytes and the terminator";
  EXPECT_TRUE(services.registry->ReadValue(RegistryRoot::CurrentUser, kTestKey, "Ordner \xC3\xA4",
                                           data, static_cast<uint32_t>(expected.size() + 1)));

  // The literal is split before "e" because a \x escape takes every following hex digit, so
  // "\x9Fe" would be read as one escape.
  const std::string nested = std::string(kTestKey) +
                             "\\Gr\xC3\xB6\xC3\x9F"
                             "e";
  HKEY made = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, WideFromUtf8(nested).c_str(), &made), ERROR_SUCCESS);
  RegCloseKey(made);
  EXPECT_TRUE(services.registry->DeleteKeyIfEmpty(RegistryRoot::CurrentUser, nested));
  EXPECT_FALSE(services.registry->KeyExists(RegistryRoot::CurrentUser, nested));
}

// A value overwritten by a run is put back byte for byte, whatever its type;
// one that was not there is deleted (and deleting it twice is no failure).
TEST_F(RegistryFixture, StoredValuesComeBackExactly) {
  ASSERT_TRUE(Create(HKEY_CURRENT_USER));
  IRegistry &registry = *services.registry;
  for (const Value &v : Values()) {
    IRegistry::StoredValue stored;
    ASSERT_TRUE(registry.ReadStoredValue(RegistryRoot::CurrentUser, kTestKey, v.name, stored))
        << v.name;
    EXPECT_EQ(stored.type, v.type) << v.name;
    std::string text;
    ASSERT_TRUE(registry.ReadValue(RegistryRoot::CurrentUser, kTestKey, v.name, text, 4096))
        << v.name;
    ASSERT_TRUE(
        registry.SetStringValue(RegistryRoot::CurrentUser, kTestKey, v.name, "overwritten"));
    ASSERT_TRUE(registry.WriteStoredValue(RegistryRoot::CurrentUser, kTestKey, v.name, stored))
        << v.name;
    IRegistry::StoredValue back;
    ASSERT_TRUE(registry.ReadStoredValue(RegistryRoot::CurrentUser, kTestKey, v.name, back));
    EXPECT_EQ(back.type, v.type) << v.name;
    EXPECT_EQ(back.bytes, stored.bytes) << v.name;
    std::string textBack;
    ASSERT_TRUE(registry.ReadValue(RegistryRoot::CurrentUser, kTestKey, v.name, textBack, 4096));
    EXPECT_EQ(textBack, text) << v.name;
  }
  // A missing value cannot be stored for later. Deleting a value that is already gone, or one
  // under a missing key, still reports success.
  IRegistry::StoredValue none;
  EXPECT_FALSE(registry.ReadStoredValue(RegistryRoot::CurrentUser, kTestKey, "Missing", none));
  ASSERT_TRUE(registry.SetStringValue(RegistryRoot::CurrentUser, kTestKey, "New", "by the run"));
  EXPECT_TRUE(registry.DeleteValue(RegistryRoot::CurrentUser, kTestKey, "New"));
  EXPECT_FALSE(registry.ReadStoredValue(RegistryRoot::CurrentUser, kTestKey, "New", none));
  EXPECT_TRUE(registry.DeleteValue(RegistryRoot::CurrentUser, kTestKey, "New")) << "already gone";
  EXPECT_TRUE(
      registry.DeleteValue(RegistryRoot::CurrentUser, std::string(kTestKey) + "\\Missing", "New"));
}

// --- the private state folder -------------------------------------------------

// The journal's folder: made where the machine keeps its program data, a
// real folder, found again by the next run. (Who owns it cannot be read
// back under Wine, which keeps no owners; a link planted in its place is
// tried by tests/checks/planted.sh.)
TEST_F(Win32ServicesTest, PrivateStateFolderBelongsToTheAdministrators) {
  // The second call must return the very same path, so a later run finds the same folder again.
  std::string path;
  ASSERT_TRUE(services.system->PrivateStateFolder(path));
  EXPECT_TRUE(FileOps::DirectoryExists(path));
  EXPECT_FALSE(FileOps::IsLink(path));
  EXPECT_NE(path.find("Game Setup"), std::string::npos) << path;
  std::string again;
  ASSERT_TRUE(services.system->PrivateStateFolder(again));
  EXPECT_EQ(again, path);
}

// --- run locks ----------------------------------------------------------------

TEST_F(Win32ServicesTest, RunLocksKeepTwoHoldersOfOneNameApart) {
  // The process id makes the lock name unique to this run of the tests, so another test process
  // running at the same time does not collide with it.
  const std::string name = "destination:C:\\Games\\Vantor-" + std::to_string(GetCurrentProcessId());
  // A second PlatformServices stands for another holder; lock names match regardless of case, and
  // one holder can hold several names.
  auto other = std::make_unique<PlatformServices>();
  ASSERT_TRUE(services.runLocks->TryHold(name));
  EXPECT_FALSE(other->Services().runLocks->TryHold(name)) << "held by another holder";
  EXPECT_FALSE(other->Services().runLocks->TryHold("DESTINATION:c:\\games\\vantor-" +
                                                   std::to_string(GetCurrentProcessId())));
  EXPECT_TRUE(other->Services().runLocks->TryHold(name + "-other"));
  PlatformServices third;
  EXPECT_FALSE(third.Services().runLocks->TryHold(name + "-other"));
  // Destroying the holder releases its locks, so the third instance can take the name now.
  other.reset();
  EXPECT_TRUE(third.Services().runLocks->TryHold(name + "-other"));
}

// --- system information -----------------------------------------------------

TEST_F(Win32ServicesTest, TempPathIsAnExistingDirectoryEndingInABackslash) {
  std::string path;
  ASSERT_TRUE(services.system->TempPath(path));
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), '\\');
  EXPECT_TRUE(FileOps::DirectoryExists(path));
}

TEST_F(Win32ServicesTest, ExpandEnvironmentReplacesVariables) {
  // After expansion no '%' may remain, and the result must be a folder that exists.
  std::string programFiles = services.system->ExpandEnvironment("%ProgramFiles%");
  EXPECT_EQ(programFiles.find('%'), std::string::npos) << programFiles;
  EXPECT_TRUE(FileOps::DirectoryExists(programFiles)) << programFiles;
  EXPECT_EQ(services.system->ExpandEnvironment("%ProgramFiles%\\Larkspire\\Vantor"),
            programFiles + "\\Larkspire\\Vantor");
  // A variable that is not set stays in the text unchanged, percent signs and all.
  EXPECT_EQ(services.system->ExpandEnvironment("%GS_SURELY_UNSET_VARIABLE%\\x"),
            "%GS_SURELY_UNSET_VARIABLE%\\x");
  // Longer than the usual 260-byte buffer: the whole expansion, never a cut.
  std::string longValue(300, 'v');
  ASSERT_TRUE(SetEnvironmentVariableA("GS_LONG_VALUE", longValue.c_str()));
  EXPECT_EQ(services.system->ExpandEnvironment("%GS_LONG_VALUE%\\end"), longValue + "\\end");
  // Passing nullptr removes the variable, so it does not leak into later tests.
  SetEnvironmentVariableA("GS_LONG_VALUE", nullptr);
}

TEST_F(Win32ServicesTest, ModulePathIsThisExecutable) {
  std::string path = services.system->ModulePath();
  ASSERT_GT(path.size(), 4u);
  EXPECT_EQ(Lower(path.substr(path.size() - 4)), ".exe");
  EXPECT_TRUE(FileOps::FileExists(path));
  // The lowered path must contain the test executable's name "win32_platform", which shows it is
  // this process's own file.
  EXPECT_NE(Lower(path).find("win32_platform"), std::string::npos) << path;
}

TEST_F(Win32ServicesTest, CurrentDirectoryChanges) {
  std::string before = services.system->CurrentDirectory();
  ASSERT_FALSE(before.empty());
  std::string temp;
  ASSERT_TRUE(services.system->TempPath(temp));
  ASSERT_TRUE(services.system->ChangeCurrentDirectory(temp));
  std::string now = services.system->CurrentDirectory();
  // The old directory is restored before the checks, so a failing expectation does not leave later
  // tests in the temp folder.
  EXPECT_TRUE(services.system->ChangeCurrentDirectory(before));
  // CurrentDirectory has no trailing backslash while TempPath has one, so one is added before
  // comparing; the case is ignored.
  EXPECT_EQ(Lower(now + "\\"), Lower(temp));
  // A change to a folder that does not exist fails and leaves the current directory where it was.
  EXPECT_FALSE(services.system->ChangeCurrentDirectory(temp + "gs-surely-missing-dir"));
  EXPECT_EQ(services.system->CurrentDirectory(), before);
}

// --- access check -----------------------------------------------------------

// Whether this user can really write there, found out by trying.
bool CanWriteProgramFiles() {
  char folder[MAX_PATH];
  if (SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
    return false;
  std::string probe = std::string(folder) + "\\gs-access-probe.tmp";
  // CREATE_NEW fails if the probe name already exists, which counts here as no write access.
  HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return DeleteFileA(probe.c_str()) != 0;
}

// Needs both write access to SOFTWARE and a probe subkey that can be created and then deleted
// again; a key that is created but not deleted counts as no access.
bool CanWriteMachineSoftwareKey() {
  HKEY software = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_WRITE, &software) != ERROR_SUCCESS)
    return false;
  HKEY probe = nullptr;
  bool created = RegCreateKeyA(software, "GameSetupAccessProbe", &probe) == ERROR_SUCCESS;
  if (created) RegCloseKey(probe);
  bool deleted = created && RegDeleteKeyA(software, "GameSetupAccessProbe") == ERROR_SUCCESS;
  RegCloseKey(software);
  return deleted;
}

TEST_F(Win32ServicesTest, AccessCheckAgreesWithWhatTheUserCanWrite) {
  // The expected answer comes from actually trying both machine-wide writes, rather than from
  // reading group membership.
  bool expected = CanWriteProgramFiles() && CanWriteMachineSoftwareKey();
  EXPECT_EQ(services.access->MayInstallForMachine(), expected);
  // Asking twice gives the same answer (no token or handle is left behind
  // in a state that changes it).
  EXPECT_EQ(services.access->MayInstallForMachine(), expected);
}

// --- wait cursor ------------------------------------------------------------

TEST_F(Win32ServicesTest, WaitCursorNestsAndRestoresThePreviousCursor) {
  // LoadCursor with a null instance returns the shared system cursor handle, so handles can be
  // compared directly with GetCursor.
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  SetCursor(arrow);
  services.messageBoxes->BeginWaitCursor();
  EXPECT_EQ(GetCursor(), wait);
  services.messageBoxes->BeginWaitCursor();
  services.messageBoxes->EndWaitCursor();
  EXPECT_EQ(GetCursor(), wait) << "the outer wait is still on";
  services.messageBoxes->EndWaitCursor();
  EXPECT_EQ(GetCursor(), arrow);
  // One End more than the Begins leaves the arrow as it is instead of restoring some older cursor.
  services.messageBoxes->EndWaitCursor();  // unbalanced: ignored
  EXPECT_EQ(GetCursor(), arrow);
}

// --- package resources ------------------------------------------------------

const std::string kTestData("GS resource\0\001\376 end\n", 19);

std::string Found(IPackageResources &resources, const std::string &name) {
  const unsigned char *data = nullptr;
  uint32_t size = 0;
  if (!resources.Find(name, data, size)) return "<none>";
  return std::string(reinterpret_cast<const char *>(data), size);
}

TEST_F(Win32ServicesTest, ResourcesOfTheRunningExecutable) {
  IPackageResources &resources = *services.resources;
  resources.SelectModule("");
  EXPECT_EQ(Found(resources, "TESTDATA"), kTestData);
  EXPECT_EQ(Found(resources, "SETUP.DAT"), "<none>");
  // Non-null, nonzero starting values show that a failed Find clears both outputs.
  const unsigned char *data = reinterpret_cast<const unsigned char *>("x");
  uint32_t size = 5;
  EXPECT_FALSE(resources.Find("MISSING", data, size));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(Win32ServicesTest, ResourcesOfASelectedModuleFile) {
  IPackageResources &resources = *services.resources;
  std::string self = services.system->ModulePath();
  resources.SelectModule(self);
  EXPECT_EQ(Found(resources, "TESTDATA"), kTestData);
  resources.SelectModule(ModuleDirectory() + "gs-no-such-package.exe");
  EXPECT_EQ(Found(resources, "TESTDATA"), "<none>");
  // A second lookup after the failure still finds nothing; selecting "" goes back to the running
  // executable.
  EXPECT_EQ(Found(resources, "TESTDATA"), "<none>") << "stays unopenable";
  resources.SelectModule("");
  EXPECT_EQ(Found(resources, "TESTDATA"), kTestData);
}

TEST_F(Win32ServicesTest, ARelativeModulePathMeansAFileOfTheCurrentDirectory) {
  std::string before = services.system->CurrentDirectory();
  ASSERT_TRUE(services.system->ChangeCurrentDirectory(ModuleDirectory()));
  std::string self = services.system->ModulePath();
  // Passes only the file name, so it has to be resolved against the current directory, which was
  // just set to the executable's folder.
  services.resources->SelectModule(self.substr(self.find_last_of('\\') + 1));
  std::string found = Found(*services.resources, "TESTDATA");
  // Restored before the expectation, so a failure does not leave the process in another folder.
  services.system->ChangeCurrentDirectory(before);
  EXPECT_EQ(found, kTestData);
}

// --- DirectX setup library --------------------------------------------------

TEST_F(Win32ServicesTest, DirectXVersionFromTheSetupLibrary) {
  // fake_dsetup.dll, built next to the test executable, returns version 0x00040009 and revision
  // 0x00000904 through DirectXSetupGetVersion.
  std::string library = ModuleDirectory() + "fake_dsetup.dll";
  // Starting at 7 makes any overwrite visible.
  uint32_t version = 7, revision = 7;
  EXPECT_TRUE(services.directx->GetVersion(library, version, revision));
  EXPECT_EQ(version, 0x00040009u);
  EXPECT_EQ(revision, 0x00000904u);

  // With this variable set, the library writes nonzero values into both outputs and then returns
  // failure, so the zeros checked below must come from GetVersion itself.
  ASSERT_TRUE(SetEnvironmentVariableA("GS_FAKE_DSETUP_FAIL", "1"));
  EXPECT_FALSE(services.directx->GetVersion(library, version, revision));
  SetEnvironmentVariableA("GS_FAKE_DSETUP_FAIL", nullptr);
  EXPECT_EQ(version, 0u) << "a failed call reports no version";
  EXPECT_EQ(revision, 0u);

  struct Case {
    std::string path;
    const char *why;
  } failures[] = {
      {ModuleDirectory() + "DirectX\\dsetup.dll", "missing library"},
      {"kernel32.dll", "library without the entry"},
  };
  for (const auto &c : failures) {
    version = revision = 7;
    EXPECT_FALSE(services.directx->GetVersion(c.path, version, revision)) << c.why;
    EXPECT_EQ(version, 0u) << c.why;
    EXPECT_EQ(revision, 0u) << c.why;
  }
}

}  // namespace
