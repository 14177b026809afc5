/*
 * Answers queries about the machine and the running process: physical memory, user language, temp
 * folder, current directory, environment expansion, system code page text and the program's own
 * path. Text comes from the wide Windows calls and is converted to UTF-8 through WidePath. A
 * failure gives false, an empty string or the input text unchanged, depending on the method. No
 * state is shared, so the methods can be called in any order.
 */
#include <vector>

#include "Platform/Win32/Win32Services.h"

#include "Os/FileOps.h"
#include "Os/Win32/WidePath.h"

namespace {
// The installer's own buffer sizes for these calls.
constexpr DWORD kExpandBufferSize = 260;
constexpr DWORD kModulePathSize = 1024;
}  // namespace

uint64_t Win32SystemInfo::TotalPhysicalMemory() {
  // GlobalMemoryStatus caps the total at 2 or 4 GiB in a 32-bit process.
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof(status);
  // GlobalMemoryStatus is used only when the extended call fails.
  if (GlobalMemoryStatusEx(&status)) return status.ullTotalPhys;
  MEMORYSTATUS old = {};
  old.dwLength = sizeof(old);
  GlobalMemoryStatus(&old);
  return old.dwTotalPhys;
}

uint16_t Win32SystemInfo::UserDefaultLanguage() { return GetUserDefaultLangID(); }

bool Win32SystemInfo::TempPath(std::string &path) {
  // Wide: a user name in any language is part of the path.
  DWORD length = GetTempPathW(0, nullptr);
  // With a zero size, the call returns the length the path needs, including its terminating null.
  if (length == 0) return false;
  std::vector<wchar_t> buffer(length + 1);
  DWORD written = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  // A successful second call returns the characters written, excluding the null. A value as large
  // as the buffer means the path no longer fits.
  if (written == 0 || written >= buffer.size()) return false;
  path = WidePath::ToUtf8(std::wstring(buffer.data(), written));
  return true;
}

std::string Win32SystemInfo::CurrentDirectory() { return FileOps::CurrentDirectory(); }

bool Win32SystemInfo::ChangeCurrentDirectory(const std::string &path) {
  return FileOps::ChangeDirectory(path);
}

std::string Win32SystemInfo::ExpandEnvironment(const std::string &text) {
  const std::wstring wide = WidePath::FromUtf8(text);
  std::vector<wchar_t> buffer(kExpandBufferSize);
  // The return value counts the terminating null. For example, text expanding to 300 characters
  // returns 301, which is more than 260. The buffer then grows to 301 and the second call fits.
  DWORD needed = ExpandEnvironmentStringsW(wide.c_str(), buffer.data(), kExpandBufferSize);
  // On failure the caller gets its own text back, unexpanded.
  if (needed == 0) return text;
  if (needed > buffer.size()) {
    // A cut-off expansion would name the wrong folder; take the whole one.
    buffer.resize(needed);
    needed = ExpandEnvironmentStringsW(wide.c_str(), buffer.data(), needed);
    if (needed == 0 || needed > buffer.size()) return text;
  }
  return WidePath::ToUtf8(std::wstring(buffer.data()));
}

std::string Win32SystemInfo::FromSystemCodePage(const std::string &text) {
  if (text.empty()) return text;
  // The length is passed explicitly, so no terminator is counted and n is exactly the number of
  // wide characters.
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return Windows1252ToUtf8(text);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return WidePath::ToUtf8(wide);
}

std::string Win32SystemInfo::ModulePath() {
  wchar_t buffer[kModulePathSize];
  DWORD length = GetModuleFileNameW(nullptr, buffer, kModulePathSize);
  // A length equal to the buffer size means the path was cut short. An empty string is returned
  // rather than a truncated path.
  if (length == 0 || length >= kModulePathSize) return std::string();
  return WidePath::ToUtf8(std::wstring(buffer, length));
}
