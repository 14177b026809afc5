// The platform's own cost of writing a tree of files: a plain recursive copy
// through CreateFileW, ReadFile and WriteFile, the reference the installer's
// many-small-files case is measured against.
//   raw-copy.exe SOURCE DESTINATION
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One 1 MiB buffer reused by every file copy, so no allocation is timed per file.
std::vector<char> buffer(1 << 20);

bool CopyOne(const std::wstring& from, const std::wstring& to) {
  // The sequential-scan flag tells the system the file is read once front to back.
  HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  // CREATE_ALWAYS replaces any existing file; sharing 0 keeps others out while writing.
  HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return false;
  }
  bool ok = true;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) ok = false;
    // Stops at end of file (zero bytes read) or on a read failure.
    if (!ok || got == 0) break;
    // A write that puts fewer bytes than it got also counts as a failure.
    if (!WriteFile(out, buffer.data(), got, &put, nullptr) || put != got) {
      ok = false;
      break;
    }
  }
  CloseHandle(in);
  // The output is closed even after a failure, and a failed close fails the copy.
  return CloseHandle(out) && ok;
}

bool CopyTree(const std::wstring& from, const std::wstring& to) {
  // A destination folder that already exists is accepted, so the copy can run into an earlier
  // result.
  if (!CreateDirectoryW(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return false;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((from + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    const std::wstring name = found.cFileName;
    // Inside do-while, continue jumps to the loop condition, so FindNextFileW still advances past
    // these entries.
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ok = CopyTree(from + L"\\" + name, to + L"\\" + name);
    else
      ok = CopyOne(from + L"\\" + name, to + L"\\" + name);
  } while (ok && FindNextFileW(search, &found));
  FindClose(search);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: raw-copy.exe SOURCE DESTINATION\n", stderr);
    return 2;
  }
  if (!CopyTree(argv[1], argv[2])) {
    // Reports the last error code left by whichever call failed.
    std::fprintf(stderr, "raw-copy: failed (error %lu)\n", GetLastError());
    return 1;
  }
  return 0;
}
