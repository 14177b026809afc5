#include "Common/AppFrame.h"
#include "Platform/Posix/PosixServices.h"

// The installer never restarts a Linux machine.
bool PosixSession::RequestRestart() {
  GAppFrame()->WarningF("Restart requested; not restarting this machine");
  return false;
}
