#include <gtest/gtest.h>

#include "Ui/Headless/CommandLine.h"
#include "Ui/Headless/RunLog.h"
#include "Ui/Headless/UnattendedServices.h"
#include "support/TempDir.h"

TEST(Unattended, CommandLineSwitches) {
  TempDir temp;
  const std::string pkg = temp.Write("package.exe", "MZ");
  const struct {
    std::vector<std::string> args;
    bool silent;
    const char* dir;  // nullptr: no /D
    const char* log;
    std::vector<std::string> rest;
    std::string problem;  // "" when the command line is right
    bool usage;
  } cases[] = {
      {{}, false, nullptr, "", {}, "", false},
      {{pkg}, false, nullptr, "", {pkg}, "", false},
      {{"/s", pkg}, true, nullptr, "", {pkg}, "", false},
      {{"/S", "/log=C:\\run.log", "/D=C:\\Program Files\\Vantor"},
       true,
       "C:\\Program Files\\Vantor",
       "C:\\run.log",
       {},
       "",
       false},
      {{pkg, "/d="}, false, "", "", {pkg}, "", false},
      {{"/?"}, false, nullptr, "", {}, "", true},
      // Wrong command lines name their problem.
      {{"/S", "/D=C:\\Program", "Files\\Vantor", "/S"},
       true,
       "C:\\Program Files\\Vantor /S",
       "",
       {},
       "/D= must come last: /S follows it",
       false},
      {{"/D=C:\\x", "/LOG=C:\\l.log"},
       false,
       "C:\\x /LOG=C:\\l.log",
       "C:\\l.log",
       {},
       "/D= must come last: /LOG=C:\\l.log follows it",
       false},
      {{"/SILENT"}, false, nullptr, "", {}, "Unknown switch /SILENT", false},
      {{"/q", pkg}, false, nullptr, "", {pkg}, "Unknown switch /q", false},
      {{"missing.exe"},
       false,
       nullptr,
       "",
       {"missing.exe"},
       "The package missing.exe does not exist",
       false},
      {{pkg, pkg},
       false,
       nullptr,
       "",
       {pkg, pkg},
       "One package only: " + pkg + " and " + pkg,
       false},
  };
  for (const auto& c : cases) {
    const UnattendedOptions o = ParseCommandLine(c.args);
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    EXPECT_EQ(o.silent, c.silent);
    EXPECT_EQ(o.hasInstallDir, c.dir != nullptr);
    if (c.dir) {
      EXPECT_EQ(o.installDir, c.dir);
    }
    EXPECT_EQ(o.logFile, c.log);
    EXPECT_EQ(o.arguments, c.rest);
    EXPECT_EQ(o.problem, c.problem);
    EXPECT_EQ(o.showUsage, c.usage);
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
