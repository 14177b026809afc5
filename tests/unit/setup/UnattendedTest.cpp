#include <gtest/gtest.h>

#include "Ui/Headless/CommandLine.h"
#include "Ui/Headless/RunLog.h"
#include "Ui/Headless/UnattendedServices.h"
#include "support/TempDir.h"

TEST(Unattended, CommandLineSwitches) {
  const struct {
    std::vector<std::string> args;
    bool silent;
    const char* dir;  // nullptr: no /D
    const char* log;
    std::vector<std::string> rest;
  } cases[] = {
      {{}, false, nullptr, "", {}},
      {{"package.exe"}, false, nullptr, "", {"package.exe"}},
      {{"/s", "package.exe"}, true, nullptr, "", {"package.exe"}},
      {{"/S", "/log=C:\\run.log", "/D=C:\\Program Files\\Vantor"}, true, "C:\\Program Files\\Vantor", "C:\\run.log", {}},
      {{"/S", "/D=C:\\Program", "Files\\Vantor", "/S"}, true, "C:\\Program Files\\Vantor /S", "", {}},
      {{"pkg.exe", "/d="}, false, "", "", {"pkg.exe"}},
      {{"/SILENT"}, false, nullptr, "", {"/SILENT"}},
  };
  for (const auto& c : cases) {
    const UnattendedOptions o = ParseCommandLine(c.args);
    EXPECT_EQ(o.silent, c.silent);
    EXPECT_EQ(o.hasInstallDir, c.dir != nullptr);
    if (c.dir) {
      EXPECT_EQ(o.installDir, c.dir);
    }
    EXPECT_EQ(o.logFile, c.log);
    EXPECT_EQ(o.arguments, c.rest);
  }
}

TEST(Unattended, ExitStatusPerResult) {
  const std::pair<int, int> cases[] = {{0, 0}, {-2, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 4}, {7, 0}};
  for (const auto& [result, status] : cases) EXPECT_EQ(ExitStatusFor(result), status) << result;
}

TEST(Unattended, RunLogKeepsMessagesDiagnosticsAndAnswers) {
  TempDir temp;
  const std::string path = temp.File("run.log");
  {
    RunLog log(path);
    ASSERT_TRUE(log.IsOpen());
    SilentMessageBoxes boxes(&log);
    EXPECT_EQ(boxes.Show("Reinstall?", "Vantor Setup", 0x24), 6);
    EXPECT_EQ(boxes.Show("Setup canceled.", "", 0x30), 1);
    GAppFrame()->LogF("Setup step %d -> %d", 0, 1);
    NoRestartSession session(&log);
    EXPECT_FALSE(session.RequestRestart());
  }
  EXPECT_EQ(temp.Read("run.log"),
            "Message [Vantor Setup]: Reinstall? -> Yes\n"
            "Message: Setup canceled.\n"
            "Setup step 0 -> 1\n"
            "Restart needed (not requested in an unattended install)\n");
}
