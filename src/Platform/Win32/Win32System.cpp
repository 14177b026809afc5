#include <vector>

#include "Platform/Win32/Win32Services.h"

#include "Os/FileOps.h"

namespace {
// The installer's own buffer sizes for these calls.
constexpr DWORD kExpandBufferSize = 260;
constexpr DWORD kModulePathSize = 1024;
} // namespace

uint64_t Win32SystemInfo::TotalPhysicalMemory() {
  // GlobalMemoryStatus caps the total at 2 or 4 GiB in a 32-bit process.
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof(status);
  if (GlobalMemoryStatusEx(&status))
    return status.ullTotalPhys;
  MEMORYSTATUS old = {};
  old.dwLength = sizeof(old);
  GlobalMemoryStatus(&old);
  return old.dwTotalPhys;
}

uint16_t Win32SystemInfo::UserDefaultLanguage() {
  return GetUserDefaultLangID();
}

bool Win32SystemInfo::TempPath(std::string &path) {
  DWORD length = GetTempPathA(0, nullptr);
  if (length == 0)
    return false;
  std::vector<char> buffer(length + 1);
  DWORD written =
      GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
  if (written == 0 || written >= buffer.size())
    return false;
  path.assign(buffer.data(), written);
  return true;
}

std::string Win32SystemInfo::CurrentDirectory() { return FileOps::CurrentDirectory(); }

bool Win32SystemInfo::ChangeCurrentDirectory(const std::string &path) {
  return SetCurrentDirectoryA(path.c_str()) != 0;
}

std::string Win32SystemInfo::ExpandEnvironment(const std::string &text) {
  std::vector<char> buffer(kExpandBufferSize);
  DWORD needed =
      ExpandEnvironmentStringsA(text.c_str(), buffer.data(), kExpandBufferSize);
  if (needed == 0)
    return text;
  if (needed > buffer.size()) {
    // A cut-off expansion would name the wrong folder; take the whole one.
    buffer.resize(needed);
    needed = ExpandEnvironmentStringsA(text.c_str(), buffer.data(), needed);
    if (needed == 0 || needed > buffer.size())
      return text;
  }
  return std::string(buffer.data());
}

std::string Win32SystemInfo::ModulePath() {
  char buffer[kModulePathSize];
  DWORD length = GetModuleFileNameA(nullptr, buffer, kModulePathSize);
  if (length == 0 || length >= kModulePathSize)
    return std::string();
  return std::string(buffer, length);
}
