// Holds a file open as a running game holds its own files: no other program
// may delete it meanwhile. Writes PATH.held once the file is open, and lets
// go when PATH.release appears (or after the given seconds).
//
//   hold-file.exe PATH [SECONDS]
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 1;
  const std::wstring path = argv[1];
  const DWORD seconds = argc > 2 ? static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) : 120;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  HANDLE held = CreateFileW((path + L".held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  const std::wstring release = path + L".release";
  for (DWORD waited = 0; waited < seconds * 10; ++waited) {
    if (GetFileAttributesW(release.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(100);
  }
  CloseHandle(file);
  DeleteFileW(release.c_str());
  DeleteFileW((path + L".held").c_str());
  return 0;
}
