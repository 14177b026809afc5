// Registry writes, shell links and special folders, the outside libraries
// and the waited-for installer, against the real system (run under wine64)
// with the project's stand-ins of the outside components.
#include <windows.h>
// After <windows.h>:
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Os/FileOps.h"
#include "Platform/SystemServices.h"
#include "Platform/Win32/WideText.h"
#include "support/TempDir.h"

namespace {

// Finds the folder of the running test program: GetModuleFileNameW with no module gives the
// executable's own path, converted to UTF-8 and cut just after its last backslash, so
// "C:\b\x\tests\t.exe" gives "C:\b\x\tests\". A path with no backslash gives an empty string,
// since npos + 1 wraps to 0.
std::string ModuleDirectory() {
  wchar_t path[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  const std::string s = Utf8FromWide(std::wstring(path, n));
  return s.substr(0, s.find_last_of('\\') + 1);
}

// build/<preset>/doubles, beside the tests folder.
std::string Double(const std::string &name) {
  return ModuleDirectory() + "..\\..\\doubles\\" + name;
}

// Returns whatever FileOps::ReadWholeFile put into the string; the read's own result is not
// checked, so the comparisons below judge only the contents.
std::string ReadText(const std::string &path) {
  std::string bytes;
  FileOps::ReadWholeFile(path, bytes);
  return bytes;
}

// Each test gets its own TempDir, and the libraries and programs it copies in leave their call
// records there, read back below through temp.File("....calls").
class IntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set in this process before any library is loaded, so a library loaded here sees it, and a
    // program started without its own environment inherits it.
    SetEnvironmentVariableW(L"GS_DOUBLES_RECORDS", WideFromUtf8(temp.Path()).c_str());
  }
  // Passing null deletes the variable, so it does not outlive the test.
  void TearDown() override { SetEnvironmentVariableW(L"GS_DOUBLES_RECORDS", nullptr); }
  // A stand-in copied into the test's folder, with its answer file.
  std::string Install(const std::string &name, const std::string &answerFile,
                      const std::string &answer) {
    // CopyFileW with FALSE overwrites a copy left from before; EXPECT rather than ASSERT lets the
    // test go on and shows the source path that failed.
    const std::string path = temp.File(name);
    EXPECT_TRUE(CopyFileW(WideFromUtf8(Double(name)).c_str(), WideFromUtf8(path).c_str(), FALSE))
        << Double(name);
    // An empty answer-file name writes nothing, leaving the copy without an answer file.
    if (!answerFile.empty()) temp.Write(answerFile, answer);
    return path;
  }
  // Declared before services, which binds to platform.Services() and needs platform already
  // constructed.
  PlatformServices platform;
  const SetupServices &services = platform.Services();
  TempDir temp;
};

const char kKey[] = "Software\\GameSetupIntegrationTest";

TEST_F(IntegrationTest, RegistryKeysAreCreatedLevelByLevelAndValuesWrittenWide) {
  IRegistry &registry = *services.registry;
  // Starting from nothing, CreateKey must report all three levels as new.
  RegDeleteTreeW(HKEY_CURRENT_USER, WideFromUtf8(kKey).c_str());  // left by an interrupted run
  const std::string key = std::string(kKey) + "\\Vantor \xC3\xA9\xD0\x96\\Sub";
  std::vector<std::string> created;
  // created lists each key actually made, outermost first, in the same full-path form as the
  // request.
  ASSERT_TRUE(registry.CreateKey(RegistryRoot::CurrentUser, key, &created));
  EXPECT_EQ(created,
            std::vector<std::string>({kKey, std::string(kKey) + "\\Vantor \xC3\xA9\xD0\x96", key}));
  created.clear();
  ASSERT_TRUE(registry.CreateKey(RegistryRoot::CurrentUser, key, &created));
  EXPECT_TRUE(created.empty()) << "nothing new the second time";
  const std::string text =
      "C:\\Spiele\\Gr\xC3\xB6\xC3\x9F"
      "e";
  EXPECT_TRUE(registry.SetStringValue(RegistryRoot::CurrentUser, key, "Path", text));
  // An empty value name writes the key's default value.
  EXPECT_TRUE(registry.SetStringValue(RegistryRoot::CurrentUser, key, "", "default"));
  EXPECT_TRUE(registry.SetNumberValue(RegistryRoot::CurrentUser, key, "Size", 0x112233));

  HKEY handle = nullptr;
  // Read back through the raw wide API, not IRegistry, so the check does not reuse the code under
  // test.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, WideFromUtf8(key).c_str(), 0, KEY_READ, &handle),
            ERROR_SUCCESS);
  wchar_t buffer[256];
  // Sizes are in bytes, and each query overwrites size, so it is reset before every read.
  DWORD type = 0, size = sizeof buffer;
  ASSERT_EQ(
      RegQueryValueExW(handle, L"Path", nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // A text of 10 UTF-16 units must be stored as 22 bytes: the written length includes the
  // terminating zero.
  EXPECT_EQ(size, (WideFromUtf8(text).size() + 1) * sizeof(wchar_t))
      << "the terminating zero counts";
  EXPECT_EQ(Utf8FromWide(buffer), text);
  size = sizeof buffer;
  // A null value name reads the default value written above with "".
  ASSERT_EQ(
      RegQueryValueExW(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(Utf8FromWide(buffer), "default");
  DWORD number = 0;
  size = sizeof number;
  ASSERT_EQ(
      RegQueryValueExW(handle, L"Size", nullptr, &type, reinterpret_cast<BYTE *>(&number), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(number, 0x112233u);
  RegCloseKey(handle);

  // One value goes, the others stay; the default value by its empty name.
  EXPECT_TRUE(registry.DeleteValue(RegistryRoot::CurrentUser, key, "Size"));
  EXPECT_TRUE(registry.DeleteValue(RegistryRoot::CurrentUser, key, "Size"))
      << "gone already is no failure";
  EXPECT_TRUE(registry.DeleteValue(RegistryRoot::CurrentUser, key, ""));
  std::string read;
  EXPECT_FALSE(registry.ReadValue(RegistryRoot::CurrentUser, key, "", read, 256));
  EXPECT_TRUE(registry.ReadValue(RegistryRoot::CurrentUser, key, "Path", read, 256));
  EXPECT_TRUE(registry.DeleteValue(RegistryRoot::CurrentUser, key + "\\Missing", "Path"));

  // Undone leaf by leaf, as the logs list them newest first.
  EXPECT_FALSE(registry.DeleteKeyIfLeaf(RegistryRoot::CurrentUser, kKey));
  EXPECT_TRUE(registry.DeleteKeyIfLeaf(RegistryRoot::CurrentUser, key));
  EXPECT_TRUE(registry.DeleteKeyIfLeaf(RegistryRoot::CurrentUser,
                                       std::string(kKey) + "\\Vantor \xC3\xA9\xD0\x96"));
  EXPECT_TRUE(registry.DeleteKeyIfLeaf(RegistryRoot::CurrentUser, kKey));
  // An empty key path is refused rather than treated as the root.
  EXPECT_FALSE(registry.CreateKey(RegistryRoot::CurrentUser, "", nullptr));
}

TEST_F(IntegrationTest, ShellLinksAreSavedAndReadBack) {
  IShellLinks &shell = *services.shellLinks;
  for (ShellFolder folder : {ShellFolder::CommonPrograms, ShellFolder::Programs,
                             ShellFolder::CommonDesktop, ShellFolder::Desktop}) {
    std::string path;
    EXPECT_TRUE(shell.SpecialFolder(folder, path)) << static_cast<int>(folder);
    EXPECT_FALSE(path.empty());
  }
  std::string common, user;
  shell.SpecialFolder(ShellFolder::CommonPrograms, common);
  shell.SpecialFolder(ShellFolder::Programs, user);
  // The all-users and per-user program folders must resolve to different paths.
  EXPECT_NE(common, user);
  EXPECT_EQ(shell.LinkExtension(), ".lnk");

  const std::string name = "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0\xD1\x82\xD1\x8C Vantor";  // Russian
  const std::string link = temp.File(name + ".lnk");
  const std::string target =
      "C:\\Spiele\\Gr\xC3\xB6\xC3\x9F"
      "e\\vantor.exe";
  // Arguments are link file, target, description and working directory, as the COM read-back below
  // confirms field by field.
  ASSERT_TRUE(shell.CreateLink(link, target, name,
                               "C:\\Spiele\\Gr\xC3\xB6\xC3\x9F"
                               "e"));
  // What the uninstaller reads to tell whether a shortcut starts the product.
  std::string readBack;
  EXPECT_TRUE(shell.ReadLink(link, readBack));
  EXPECT_EQ(readBack, target);
  // A link file that does not exist reads as failure.
  EXPECT_FALSE(shell.ReadLink(temp.File("missing.lnk"), readBack));

  // The saved file is opened again through the system's own shell-link object; SLGP_RAWPATH
  // returns the target as stored, without expanding environment strings.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IShellLinkW *read = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IShellLinkW, reinterpret_cast<void **>(&read))));
  IPersistFile *file = nullptr;
  ASSERT_TRUE(SUCCEEDED(read->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))));
  ASSERT_TRUE(SUCCEEDED(file->Load(WideFromUtf8(link).c_str(), STGM_READ)));
  wchar_t text[MAX_PATH * 2];
  read->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
  EXPECT_EQ(Utf8FromWide(text), target);
  read->GetWorkingDirectory(text, MAX_PATH * 2);
  EXPECT_EQ(Utf8FromWide(text),
            "C:\\Spiele\\Gr\xC3\xB6\xC3\x9F"
            "e");
  read->GetDescription(text, MAX_PATH * 2);
  EXPECT_EQ(Utf8FromWide(text), name);
  file->Release();
  read->Release();
  CoUninitialize();

  // CreateLink does not create missing folders, so a link in one fails.
  EXPECT_FALSE(shell.CreateLink(temp.File("no-such-folder\\x.lnk"), target, "x", "C:\\"))
      << "not saved";
}

TEST_F(IntegrationTest, DirectXSetupRunsFromItsFullPathOnly) {
  // The answer file tells the copied library what to return: the setup code and the version.
  const std::string dll = Install("dsetup.dll", "dsetup.answer", "setup=-3\nversion=0x00090000\n");
  int32_t code = 0;
  // Succeeds once the library is loaded and its entry is called; code is what that entry returned.
  ASSERT_TRUE(services.directx->RunSetup(dll, temp.Path(), 0x10018, code));
  EXPECT_EQ(code, -3);
  // Only the start of the record, as long as the expected text, is compared, so anything after the
  // flags does not matter.
  EXPECT_EQ(
      ReadText(temp.File("dsetup.calls"))
          .substr(0, std::string("DirectXSetupA root=" + temp.Path() + " flags=0x10018").size()),
      "DirectXSetupA root=" + temp.Path() + " flags=0x10018");
  uint32_t version = 0, revision = 0;
  EXPECT_TRUE(services.directx->GetVersion(dll, version, revision));
  EXPECT_EQ(version, 0x00090000u);

  // A bare name would be searched for along the path: refused.
  code = 0;
  // Only a full path is loaded; a bare name or a missing file fails, and code ends as -1.
  EXPECT_FALSE(services.directx->RunSetup("dsetup.dll", temp.Path(), 0x10018, code));
  EXPECT_FALSE(
      services.directx->RunSetup(temp.File("missing\\dsetup.dll"), temp.Path(), 0x10018, code));
  EXPECT_EQ(code, -1);
  // A library without the installing entry: loaded, code -1.
  const std::string other = Install("GameuxInstallHelper.dll", "", "");
  code = 0;
  // Loading still succeeds, so RunSetup returns true while the missing entry sets code to -1.
  EXPECT_TRUE(services.directx->RunSetup(other, temp.Path(), 0x10018, code));
  EXPECT_EQ(code, -1);
}

TEST_F(IntegrationTest, GameExplorerRegistrationThroughTheHelperLibrary) {
  const std::string dll = Install("GameuxInstallHelper.dll", "gameux.answer", "hresult=0\n");
  std::vector<IGameExplorer::Task> tasks(2);
  tasks[0] = {0, 0, "Play", "C:\\Games\\Vantor\\vantor.exe", ""};
  tasks[1] = {1, 0, "Readme", "C:\\Games\\Vantor\\readme.txt", "-x"};
  InstanceGuid guid;
  ASSERT_TRUE(services.gameExplorer->Register(dll, "C:\\Games\\Vantor\\Vantor.gdf",
                                              "C:\\Games\\Vantor\\", 3, tasks, guid));
  // The instance GUID is taken from what the library returns; its full text form is checked in the
  // record below.
  EXPECT_EQ(guid.data1, 0xABCDu);
  EXPECT_EQ(guid.data4[7], 0x03);
  ASSERT_TRUE(services.gameExplorer->Remove(dll, guid));
  const std::string g = "{0000ABCD-0012-3456-01AB-0CDE0F100203}";
  // The exact order: one add, one CreateTaskA per task carrying its kind and index, and removal as
  // two calls, RemoveFromGameExplorer then RemoveTasks.
  EXPECT_EQ(ReadText(temp.File("gameux.calls")),
            "AddToGameExplorerA gdf=C:\\Games\\Vantor\\Vantor.gdf path=C:\\Games\\Vantor\\ scope=3 "
            "guid=" +
                g +
                " hresult=0x0\n"
                "CreateTaskA scope=3 guid=" +
                g +
                " kind=0 index=0 name=Play path=C:\\Games\\Vantor\\vantor.exe arguments=\n"
                "CreateTaskA scope=3 guid=" +
                g +
                " kind=1 index=0 name=Readme path=C:\\Games\\Vantor\\readme.txt arguments=-x\n"
                "RemoveFromGameExplorer guid=" +
                g + "\nRemoveTasks guid=" + g + "\n");

  // A failed registration creates no task.
  temp.Write("gameux.answer", "hresult=0x80004005\n");
  // The old record is deleted first, so the search below looks only at this failed run.
  FileOps::RemoveFile(temp.File("gameux.calls"));
  EXPECT_FALSE(services.gameExplorer->Register(dll, "a.gdf", "C:\\", 2, tasks, guid));
  EXPECT_EQ(ReadText(temp.File("gameux.calls")).find("CreateTaskA"), std::string::npos);
  // A library that lacks the entries.
  const std::string dsetup = Install("dsetup.dll", "", "");
  // A library without the Game Explorer entries fails, and a bare name is refused as for DirectX.
  EXPECT_FALSE(services.gameExplorer->Register(dsetup, "a.gdf", "C:\\", 2, tasks, guid));
  EXPECT_FALSE(
      services.gameExplorer->Register("GameuxInstallHelper.dll", "a.gdf", "C:\\", 2, tasks, guid));
}

TEST_F(IntegrationTest, InstallerRunsWithItsArgumentsAndItsExitCodeIsKept) {
  const std::string exe = Install("OpenALwEAX.exe", "OpenALwEAX.answer", "exit=3\n");
  uint32_t code = 0;
  // The argument list starts with the program's own path, and the record shows each element
  // bracketed in order.
  ASSERT_EQ(services.processes->RunWithArguments(exe, {exe, "/s"}, code),
            IProcesses::RunOutcome::Exited);
  EXPECT_EQ(code, 3u);
  EXPECT_EQ(ReadText(temp.File("openal.calls")), "OpenALwEAX [" + exe + "] [/s]\n");
  // Rewriting the answer changes the next exit code, so it is read again on each run.
  temp.Write("OpenALwEAX.answer", "exit=0\n");
  ASSERT_EQ(services.processes->RunWithArguments(exe, {exe, "/s"}, code),
            IProcesses::RunOutcome::Exited);
  EXPECT_EQ(code, 0u);
  // A missing file is NotFound, while a file that exists but is not a program is NotStarted.
  EXPECT_EQ(services.processes->RunWithArguments(temp.File("missing.exe"), {"missing.exe"}, code),
            IProcesses::RunOutcome::NotFound);
  temp.Write("not-a-program.exe", "this is text");
  EXPECT_EQ(services.processes->RunWithArguments(temp.File("not-a-program.exe"), {"x"}, code),
            IProcesses::RunOutcome::NotStarted);
}

}  // namespace
