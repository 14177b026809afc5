/*
 * Runs the installer from a command line. It parses the options, opens a run log when one is
 * named, and in silent mode swaps in message boxes and session control that report to the log
 * instead of asking or restarting. A usage request or a bad command line ends at once with an exit
 * status. Otherwise it installs a string-table text source, chooses headless pages for silent runs
 * or when no player windows are given, and runs CSetupApp. It then logs the verification findings
 * and a summary, and restores the previous text source before returning.
 */
#include "App/InstallerMain.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include "Platform/SystemServices.h"
#include "Setup/SetupApp.h"
#include "Setup/StringtableTextSource.h"
#include "Ui/Headless/HeadlessWindows.h"
#include "Ui/Headless/CommandLine.h"
#include "Ui/Headless/RunLog.h"
#include "Ui/Headless/UnattendedServices.h"
#ifdef GS_TEST_HOOKS
#include "Setup/TestHooks/EnvironmentCrashPoints.h"
#endif

int RunInstaller(const std::vector<std::string>& commandLine, ISetupWindows* playerWindows) {
#ifdef GS_TEST_HOOKS
  // In test builds, crash points are armed from the environment before any other work.
  ArmCrashPointsFromEnvironment();
#endif
  const UnattendedOptions options = ParseCommandLine(commandLine);
  std::unique_ptr<RunLog> log;
  if (!options.logFile.empty()) log = std::make_unique<RunLog>(options.logFile);

  PlatformServices platform;
  SetupServices services = platform.Services();
  // Both objects are always built but used only when silent. They live until return, as services
  // holds their addresses while the app runs.
  SilentMessageBoxes silentBoxes(log.get());
  NoRestartSession noRestart(log.get());
  if (options.silent) {
    services.messageBoxes = &silentBoxes;
    services.session = &noRestart;
  }
  // "/?" and a wrong command line end here, with a message that says why.
  if (options.showUsage || !options.problem.empty()) {
    const std::string text = options.showUsage ? std::string(InstallerUsage())
                                               : options.problem + "\n\n" + InstallerUsage();
    if (log && !options.problem.empty()) log->Write("Command line: " + options.problem);
#ifndef _WIN32
    // A terminal program natively: the usage goes to standard output.
    if (options.showUsage) return std::fputs(text.c_str(), stdout) < 0 ? 1 : 0;
#endif
    services.messageBoxes->Show(text, "Setup", options.showUsage ? kMbOk : kMbIconHand);
    // Usage exits with 0; a command-line problem exits with the status for RESULT_INTERERR.
    return options.showUsage ? 0 : ExitStatusFor(RESULT_INTERERR);
  }
  StringtableTextSource strings;
  // The previous source is kept so it can be restored at the end; the early return above happens
  // before this swap.
  ITextSource* previousStrings = SetTextSource(&strings);

  // Unattended runs show the same pages in memory, keeping their defaults.
  HeadlessWindows headless;
  ISetupWindows* windows = options.silent || !playerWindows ? &headless : playerWindows;
  if (options.hasInstallDir) windows->SetInstallDir(options.installDir);
  CSetupApp app(services, windows);
  app.languageChoice = options.language;
  app.setup.run.licenseAccepted = options.acceptLicense;
  if (options.verify || options.repair) {
    // When both are given, verify takes precedence over repair.
    app.setup.run.mode = options.verify ? RunMode::Verify : RunMode::Repair;
    if (options.hasInstallDir) app.setup.run.checkedFolder = options.installDir;
  }
  const int result = app.Run(options.arguments);
  const VerifyReport& checked = app.setup.verification;
  // Findings are reported only for verify and repair runs.
  if (app.setup.run.mode != RunMode::Install) {
    const std::string lines = checked.Lines();
    if (log) {
      log->Write("Checked: " + std::to_string(checked.checked) + " files, " +
                 std::to_string(checked.findings.size()) + " damaged or missing");
      std::istringstream each(lines);
      for (std::string line; std::getline(each, line);) log->Write(line);
    }
#ifndef _WIN32
    // A terminal program natively: the findings go to standard output too.
    std::fputs(lines.c_str(), stdout);
#endif
  }
  const int status = ExitStatusFor(result);
  if (log) {
    log->Write("Result: " + std::to_string(result));
    // Only what is there: a failed or cancelled run was rolled back.
    if (status == 0 || status == ExitStatusFor(RESULT_RESTART))
      log->Write("Installed to: " + app.setup.installDir);
    // The file and byte counts are logged whatever the result.
    log->Write("Files: " + std::to_string(app.setup.Copies().FilesStarted()));
    log->Write("Bytes: " + std::to_string(app.setup.Copies().BytesDone()));
  }
  SetTextSource(previousStrings);
  return status;
}
