#pragma once
// What the stand-ins of outside components share: their answers come from a
// small text file beside them ("key=value" lines), and each call they get is
// appended, one line of UTF-8 per call, to a record file in the folder that
// GS_DOUBLES_RECORDS names (beside them when it is not set).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace doubles {

inline std::string Utf8(const std::wstring &wide) {
  if (wide.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], size,
                      nullptr, nullptr);
  return out;
}

// 8-bit texts handed to an "A" entry are in the system's code page.
inline std::string Utf8FromAnsi(const char *text) {
  if (!text) return "(null)";
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(size > 0 ? size : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], size);
  wide.resize(wcslen(wide.c_str()));
  return Utf8(wide);
}

// The folder of the module (with a trailing backslash).
inline std::wstring ModuleFolder(HMODULE module) {
  wchar_t path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH * 4);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// The number of key in the answer file beside the module, or fallback.
inline long Answer(HMODULE module, const wchar_t *file, const char *key, long fallback) {
  FILE *in = _wfopen((ModuleFolder(module) + file).c_str(), L"rb");
  if (!in) return fallback;
  char line[256];
  long value = fallback;
  const std::string prefix = std::string(key) + "=";
  while (std::fgets(line, sizeof line, in))
    if (std::string(line).compare(0, prefix.size(), prefix) == 0)
      value = static_cast<long>(std::strtoul(line + prefix.size(), nullptr, 0));
  std::fclose(in);
  return value;
}

inline void Record(HMODULE module, const wchar_t *file, const std::string &line) {
  wchar_t folder[MAX_PATH * 4] = {};
  std::wstring path = GetEnvironmentVariableW(L"GS_DOUBLES_RECORDS", folder, MAX_PATH * 4) > 0
                          ? std::wstring(folder) + L"\\" + file
                          : ModuleFolder(module) + file;
  FILE *out = _wfopen(path.c_str(), L"ab");
  if (!out) return;
  std::fprintf(out, "%s\n", line.c_str());
  std::fclose(out);
}

inline std::string Hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%lX", value);
  return text;
}

}  // namespace doubles
