#include <pthread.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "App/InstallerMain.h"
#include "Ui/Headless/HeadlessWindows.h"

namespace {

// Ending signals are taken by a thread of their own rather than a handler,
// so that the install can be cancelled as the user's Cancel would cancel it:
// the copy stops after its chunk and the run rolls back.
void CancelOnEndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // Blocked here, before any other thread exists, so every thread inherits it.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int received = 0;
    while (sigwait(&signals, &received) == 0) HeadlessWindows::RequestCancel();
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  CancelOnEndingSignals();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return RunInstaller(arguments);
}
