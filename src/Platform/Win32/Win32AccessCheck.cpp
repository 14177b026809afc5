// May this user install for the whole machine? Asked the way the system
// itself decides: the security descriptors of the Program Files folder and of
// HKEY_LOCAL_MACHINE\SOFTWARE are checked against the user's own token.

#include <shlobj.h>

#include <vector>

#include "Platform/Win32/Win32Services.h"

namespace {

constexpr DWORD kTokenRights = TOKEN_DUPLICATE | TOKEN_QUERY | STANDARD_RIGHTS_READ;  // 0x2000A
// CSIDL_FLAG_CREATE has the shell make the folder when it is missing, so there is always a
// descriptor to read.
constexpr int kProgramFilesFolder = CSIDL_PROGRAM_FILES | CSIDL_FLAG_CREATE;          // 0x8026
constexpr SECURITY_INFORMATION kDescriptorParts =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
// These asserts pin the masks to the numbers written beside them, so a header change shows at
// compile time.
static_assert(kTokenRights == 0x2000A, "token rights");
static_assert(kProgramFilesFolder == 0x8026, "folder id");
static_assert(FILE_GENERIC_WRITE == 0x120116, "file write rights");
static_assert(KEY_READ == 0x20019 && KEY_WRITE == 0x20006, "key rights");

// Owns one kernel handle and closes it at scope end. It cannot be copied, so no handle is closed
// twice.
class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : h_(h) {}
  ~Handle() {
    if (h_) CloseHandle(h_);
  }
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;
  HANDLE *Out() { return &h_; }
  HANDLE Get() const { return h_; }

 private:
  HANDLE h_;
};

// The token of this process as an impersonation token, which AccessCheck needs.
bool OpenOwnToken(Handle &token) {
  // The process token is a primary token. Impersonating self gives the thread an impersonation
  // copy, which is opened and then dropped at once; the opened handle outlives RevertToSelf.
  if (!ImpersonateSelf(SecurityImpersonation)) return false;
  BOOL opened = OpenThreadToken(GetCurrentThread(), kTokenRights, TRUE, token.Out());
  RevertToSelf();
  return opened && token.Get();
}

bool Granted(PSECURITY_DESCRIPTOR descriptor, HANDLE token, DWORD desired) {
  GENERIC_MAPPING mapping = {};
  mapping.GenericWrite = GENERIC_WRITE;
  MapGenericMask(&desired, &mapping);
  // The privilege set is filled only when privileges were used; give it room.
  std::vector<unsigned char> privileges(sizeof(PRIVILEGE_SET) + 16 * sizeof(LUID_AND_ATTRIBUTES));
  DWORD privilegesLength = static_cast<DWORD>(privileges.size());
  DWORD grantedAccess = 0;
  BOOL status = FALSE;
  // A failed call counts as not granted, just like a denial.
  if (!AccessCheck(descriptor, token, desired, &mapping,
                   reinterpret_cast<PPRIVILEGE_SET>(privileges.data()), &privilegesLength,
                   &grantedAccess, &status))
    return false;
  // status is true only when every right in desired is granted; grantedAccess is not looked at.
  return status != FALSE;
}

bool FolderDescriptor(const char *path, std::vector<unsigned char> &descriptor) {
  DWORD needed = 0;
  // This first call only learns the size. If needed stays 0, the path's security could not be
  // read.
  GetFileSecurityA(path, kDescriptorParts, nullptr, 0, &needed);
  if (needed == 0) return false;
  descriptor.resize(needed);
  return GetFileSecurityA(path, kDescriptorParts, descriptor.data(), needed, &needed) != 0;
}

bool KeyDescriptor(HKEY key, std::vector<unsigned char> &descriptor) {
  DWORD needed = 0;
  LONG status = RegGetKeySecurity(key, kDescriptorParts, nullptr, &needed);
  // Only ERROR_INSUFFICIENT_BUFFER together with a size means there is a descriptor to fetch.
  if (status != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
  descriptor.resize(needed);
  return RegGetKeySecurity(key, kDescriptorParts, descriptor.data(), &needed) == ERROR_SUCCESS;
}

}  // namespace

// The user's token must be granted write on both Program Files and HKLM\SOFTWARE. Every failed
// step answers false, so not knowing counts as no.
bool Win32AccessCheck::MayInstallForMachine() {
  Handle token;
  if (!OpenOwnToken(token)) return false;

  char programFiles[MAX_PATH] = {};
  if (SHGetFolderPathA(nullptr, kProgramFilesFolder, nullptr, SHGFP_TYPE_CURRENT, programFiles) !=
      S_OK)
    return false;
  std::vector<unsigned char> descriptor;
  if (!FolderDescriptor(programFiles, descriptor)) return false;
  if (!Granted(descriptor.data(), token.Get(), FILE_GENERIC_WRITE)) return false;

  // KEY_READ is enough to read the key's descriptor. The write check is made against that
  // descriptor, not by opening the key for write.
  HKEY software = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &software) != ERROR_SUCCESS)
    return false;
  bool haveDescriptor = KeyDescriptor(software, descriptor);
  // The key is closed before the check, since only the copied descriptor is needed.
  RegCloseKey(software);
  if (!haveDescriptor) return false;
  return Granted(descriptor.data(), token.Get(), KEY_WRITE);
}
