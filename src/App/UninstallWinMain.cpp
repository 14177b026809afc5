// uninstall.exe: the product's uninstaller. Started from the installation
// folder, it copies itself into the temporary folder and runs the copy, so
// that the copy can delete the original and its folder. The started process
// waits for the copy's word on the outcome and exits with it, so whoever
// started the uninstaller gets its exit status; the copy then waits for that
// process to end, deletes the original, and is deleted itself when it ends
// (the file was opened for deletion on close).
#include <windows.h>
// RtlGenRandom:
#include <ntsecapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Os/Win32/WidePath.h"
#include "Package/PackageLayout.h"
#include "Platform/SystemServices.h"
#include "Platform/Win32/CommandLineArguments.h"
#include "Platform/Win32/SystemLibrary.h"
#include "Tools/uninstall/Uninstaller.h"
#include "Ui/Win32/UninstallWindow.h"

namespace {

// Switches only the started process gives its copy.
const char kOriginal[] = "/ORIGINAL=";
const char kParent[] = "/PARENT=";
const char kStatusPipe[] = "/STATUS=";

std::wstring ModulePath() {
  std::vector<wchar_t> path(32768);
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return std::wstring(path.data(), n);
}

std::wstring Quoted(const std::wstring& text) {
  // The command line's rules: backslashes before a quote are doubled.
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      if (c == L'"') quoted.append(backslashes + 1, L'\\');
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, L'\\');
  return quoted + L"\"";
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// A name nobody can guess, so nobody can have put a file or a link there
// before the copy is made.
bool UnguessableName(std::wstring& name) {
  unsigned char bytes[16];
  if (!RtlGenRandom(bytes, sizeof bytes)) return false;
  static const wchar_t kDigits[] = L"0123456789abcdef";
  name = L"~uninstall-";
  for (unsigned char b : bytes) {
    name += kDigits[b >> 4];
    name += kDigits[b & 15];
  }
  name += L".exe";
  return true;
}

// The copy in the temporary folder, open for deletion once the last handle
// and the running image are gone. Null when it cannot be made; left names
// a copy that was made but could not be removed again.
HANDLE CopyToTemp(const std::wstring& self, std::wstring& copy, std::wstring& left) {
  wchar_t temp[MAX_PATH + 1] = {};
  std::wstring name;
  if (!GetTempPathW(MAX_PATH + 1, temp) || !UnguessableName(name)) return nullptr;
  copy = std::wstring(temp) + name;
  // Fails when anything has that name, a link included: nothing is followed.
  if (!CopyFileW(self.c_str(), copy.c_str(), TRUE)) return nullptr;
  // Readers and the deletion may share it; nobody may write to it any more.
  HANDLE handle =
      CreateFileW(copy.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return handle;
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  if (!DeleteFileW(copy.c_str()) && GetFileAttributesW(copy.c_str()) != INVALID_FILE_ATTRIBUTES)
    left = copy;
  return nullptr;
}

// Closes the copy's handle, which deletes it; left names it when it stayed.
void DropCopy(HANDLE copyFile, const std::wstring& copy, std::wstring& left) {
  CloseHandle(copyFile);
  if (GetFileAttributesW(copy.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(copy.c_str()))
    left = copy;
}

// Why a step of starting the copy failed, for the run's log.
std::string Failed(const char* step) {
  return std::string(step) + " failed (error " + std::to_string(GetLastError()) + ")";
}

// Runs the copy and returns the exit status it reports; -1 when it could
// not be started (the caller then works in place, why says why, and left
// names a copy that stayed).
int RunCopy(const std::wstring& self, std::wstring& left, std::string& why) {
  std::wstring copy;
  HANDLE copyFile = CopyToTemp(self, copy, left);
  if (!copyFile) {
    why = Failed("making the temporary copy");
    return -1;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    why = Failed("making the status pipe");
    DropCopy(copyFile, copy, left);
    return -1;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::wstring commandLine =
      Quoted(copy) + L" " + WidePath::FromUtf8(kOriginal) + Quoted(self) + L" " +
      WidePath::FromUtf8(kParent) + std::to_wstring(GetCurrentProcessId()) + L" " +
      WidePath::FromUtf8(kStatusPipe) + std::to_wstring(reinterpret_cast<uintptr_t>(writeEnd));
  for (const std::wstring& wide : CommandLineArguments(GetCommandLineW()))
    commandLine += L" " + Quoted(wide);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(copy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(writeEnd);
  if (!started) {
    why = Failed("starting the temporary copy");
    CloseHandle(readEnd);
    DropCopy(copyFile, copy, left);
    return -1;
  }
  CloseHandle(process.hThread);
  int status = -1;
  DWORD read = 0;
  if (!ReadFile(readEnd, &status, sizeof status, &read, nullptr) || read != sizeof status) {
    // The copy ended without a word: its own exit status says what happened.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = kUninstallFailed;
    GetExitCodeProcess(process.hProcess, &code);
    status = static_cast<int>(code);
  }
  CloseHandle(readEnd);
  CloseHandle(process.hProcess);
  CloseHandle(copyFile);
  return status;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Before anything can load a library by name: the copy runs from the
  // temporary folder, where anyone may leave a library.
  RestrictLibrarySearch();
  std::vector<std::string> arguments;
  std::string original, parent, pipe;
  for (const std::wstring& wide : CommandLineArguments(GetCommandLineW())) {
    const std::string argument = WidePath::ToUtf8(wide);
    if (StartsWith(argument, kOriginal))
      original = argument.substr(sizeof kOriginal - 1);
    else if (StartsWith(argument, kParent))
      parent = argument.substr(sizeof kParent - 1);
    else if (StartsWith(argument, kStatusPipe))
      pipe = argument.substr(sizeof kStatusPipe - 1);
    else
      arguments.push_back(argument);
  }
  const std::wstring self = ModulePath();
  std::wstring copyLeft;
  std::string inPlaceReason;
  if (original.empty()) {
    const int status = RunCopy(self, copyLeft, inPlaceReason);
    if (status >= 0) return status;
  }

  PlatformServices platform;
  UninstallerContext context;
  context.services = &platform.Services();
  context.programPath = original.empty() ? WidePath::ToUtf8(self) : original;
  context.programRunsElsewhere = true;
  context.copyLeft = WidePath::ToUtf8(copyLeft);
  context.inPlaceReason = inPlaceReason;
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (context.services->resources->Find(PackageLayout::kUninstallerNameResource, data, size))
    context.nameInFolder.assign(reinterpret_cast<const char*>(data), size);

  HANDLE parentProcess = nullptr;
  HANDLE statusPipe = nullptr;
  if (!original.empty()) {
    parentProcess = OpenProcess(SYNCHRONIZE, FALSE,
                                static_cast<DWORD>(std::strtoul(parent.c_str(), nullptr, 10)));
    statusPipe =
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(pipe.c_str(), nullptr, 10)));
  }
  bool told = false;
  auto tell = [&](int status) -> std::string {
    if (told || !statusPipe) return std::string();
    told = true;
    std::string note;
    DWORD written = 0;
    if (!WriteFile(statusPipe, &status, sizeof status, &written, nullptr) ||
        written != sizeof status)
      note = "The started uninstaller was not told the outcome: " + Failed("writing the status");
    CloseHandle(statusPipe);
    // The original can be deleted once its process has ended.
    if (parentProcess && WaitForSingleObject(parentProcess, 30000) != WAIT_OBJECT_0)
      note += (note.empty() ? "" : "; ") +
              std::string("the started uninstaller has not ended: its file may stay");
    return note;
  };
  context.beforeOwnFile = tell;
  Win32UninstallWindow window;
  context.view = &window;
  const int status = RunUninstaller(ParseUninstallerArguments(arguments), context);
  tell(status);
  if (parentProcess) CloseHandle(parentProcess);
  return status;
}
