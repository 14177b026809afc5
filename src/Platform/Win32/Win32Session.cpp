#include "Platform/Win32/Win32Services.h"

#include "Common/AppFrame.h"

namespace {

// Restarting needs the shutdown privilege, which a token holds but keeps
// disabled until asked.
bool EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    return false;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool ok = LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) &&
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
            GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return ok;
}

}  // namespace

bool Win32Session::RequestRestart() {
  if (!EnableShutdownPrivilege())
    GAppFrame()->WarningF("Restart: the shutdown privilege could not be enabled (%lu)",
                          GetLastError());
  // ExitWindowsEx tells on its own whether it was allowed.
  if (ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                                    SHTDN_REASON_FLAG_PLANNED))
    return true;
  GAppFrame()->WarningF("Restart refused by the system (%lu)", GetLastError());
  return false;
}
