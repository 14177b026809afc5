// The folder for what a later run must trust: under the machine's program
// data, owned by the administrators, writable by them and the system alone.
// A folder of that name made earlier by anyone else is taken over (owner
// and rights set anew) before it is used, and one that is a link or
// junction is never used.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "Os/Win32/WidePath.h"
#include "Platform/Win32/Win32Services.h"

namespace {

// Owner and group the administrators; full control for the system and the
// administrators, inherited by what is made inside, nothing for anyone else.
const wchar_t kRights[] = L"O:BAG:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

bool MakeAdministratorsFolder(const std::wstring &path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kRights, SDDL_REVISION_1, &descriptor,
                                                            nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  CreateDirectoryW(path.c_str(), &attributes);
  // A link is refused by its name too: Wine shows a link of the file system
  // as a reparse point only there, and opens what it leads to.
  const DWORD named = GetFileAttributesW(path.c_str());
  if (named == INVALID_FILE_ATTRIBUTES || !(named & FILE_ATTRIBUTE_DIRECTORY) ||
      (named & FILE_ATTRIBUTE_REPARSE_POINT)) {
    LocalFree(descriptor);
    return false;
  }
  // Looked at through a handle of the folder itself, never what a link
  // would lead to, and the rights set through the same handle.
  HANDLE folder =
      CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  bool ok = false;
  if (folder != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (GetFileInformationByHandle(folder, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      PSID owner = nullptr;
      PACL dacl = nullptr;
      BOOL present = FALSE, defaulted = FALSE;
      if (GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) &&
          GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
        ok = SetSecurityInfo(folder, SE_FILE_OBJECT,
                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                 PROTECTED_DACL_SECURITY_INFORMATION,
                             owner, nullptr, dacl, nullptr) == ERROR_SUCCESS;
    }
    CloseHandle(folder);
  }
  LocalFree(descriptor);
  return ok;
}

}  // namespace

bool Win32SystemInfo::PrivateStateFolder(std::string &path) {
  wchar_t data[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, data)))
    return false;
  const std::wstring base = std::wstring(data) + L"\\Game Setup";
  const std::wstring state = base + L"\\State";
  if (!MakeAdministratorsFolder(base) || !MakeAdministratorsFolder(state)) return false;
  path = WidePath::ToUtf8(state);
  return true;
}
