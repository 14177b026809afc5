/*
 * Checks the headless command-line parser, which turns an argument list into UnattendedOptions:
 * silent mode, install folder, log file, verify or repair, language, license acceptance and the
 * leftover package argument. A wrong line fills the problem text, and parsing still goes on. The
 * file also checks how setup results map to a process exit status. It checks that a RunLog
 * collects the silent message boxes, the app frame's diagnostics and the no-restart session's
 * notice. Each test lists cases with their inputs and expected fields, then a loop compares field
 * by field.
 */
#include <gtest/gtest.h>

#include "Ui/Headless/CommandLine.h"
#include "Ui/Headless/RunLog.h"
#include "Ui/Headless/UnattendedServices.h"
#include "support/TempDir.h"

// Switches match in any case ("/s", "/d=", "/log="). "/D=" takes every later argument, joined with
// spaces, so a switch after it ends up in the folder and is also named as misplaced. For example
// {"/S", "/D=C:\\Program", "Files\\Vantor", "/S"} gives the folder "C:\\Program Files\\Vantor /S".
// An unknown switch still leaves the package in the arguments.
TEST(Unattended, CommandLineSwitches) {
  TempDir temp;
  const std::string pkg = temp.Write("package.exe", "MZ");
  const struct {
    std::vector<std::string> args;
    bool silent;
    // nullptr expects hasInstallDir false, while "" expects a "/D=" given with an empty folder, as
    // in {pkg, "/d="}.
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
    // Failures are labelled with the first argument, or "(none)" for the empty command line.
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    EXPECT_EQ(o.silent, c.silent);
    EXPECT_EQ(o.hasInstallDir, c.dir != nullptr);
    // installDir is only compared when a "/D=" was expected.
    if (c.dir) {
      EXPECT_EQ(o.installDir, c.dir);
    }
    EXPECT_EQ(o.logFile, c.log);
    EXPECT_EQ(o.arguments, c.rest);
    EXPECT_EQ(o.problem, c.problem);
    EXPECT_EQ(o.showUsage, c.usage);
  }
}

// When both switches are given, both flags stay set and the problem says why they clash. After
// "/D=", "/VERIFY" is folder text, so verify stays false.
TEST(Unattended, VerifyAndRepairSwitches) {
  const struct {
    std::vector<std::string> args;
    bool verify, repair;
    const char* dir;
    std::string problem;
  } cases[] = {
      {{"/S", "/VERIFY", "/D=C:\\Games\\Vantor"}, true, false, "C:\\Games\\Vantor", ""},
      {{"/repair"}, false, true, nullptr, ""},
      {{"/VERIFY", "/REPAIR"},
       true,
       true,
       nullptr,
       "/VERIFY and /REPAIR exclude each other: a repair checks first"},
      {{"/D=C:\\x", "/VERIFY"},
       false,
       false,
       "C:\\x /VERIFY",
       "/D= must come last: /VERIFY follows it"},
  };
  for (const auto& c : cases) {
    // Every case here has at least one argument, so args[0] and back() are valid.
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const UnattendedOptions o = ParseCommandLine(c.args);
    EXPECT_EQ(o.verify, c.verify);
    EXPECT_EQ(o.repair, c.repair);
    EXPECT_EQ(o.hasInstallDir, c.dir != nullptr);
    if (c.dir) {
      EXPECT_EQ(o.installDir, c.dir);
    }
    EXPECT_EQ(o.problem, c.problem);
  }
}

// The value is stored as typed, and "russian" and "english" pass, so it is checked against the
// known names in any case. An unknown or empty value is still stored, and the problem lists the
// known names. After "/D=" the language stays empty.
TEST(Unattended, LanguageSwitchNamesATableColumn) {
  const struct {
    std::vector<std::string> args;
    const char* language;
    std::string problem;
  } cases[] = {
      {{"/LANG=German"}, "German", ""},
      {{"/lang=russian", "/S"}, "russian", ""},
      {{"/LANG=english"}, "english", ""},
      {{"/LANG=Klingon"},
       "Klingon",
       "Unknown language Klingon (known: English, Czech, German, Spanish, French, Italian, "
       "Polish, Russian)"},
      {{"/LANG="},
       "",
       "Unknown language  (known: English, Czech, German, Spanish, French, "
       "Italian, Polish, Russian)"},
      // After "/D=" it is part of the folder, and said to be misplaced.
      {{"/D=C:\\x", "/LANG=German"}, "", "/D= must come last: /LANG=German follows it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const UnattendedOptions o = ParseCommandLine(c.args);
    EXPECT_EQ(o.language, c.language);
    EXPECT_EQ(o.problem, c.problem);
  }
}

// Accepted before or after /S and in any case, without being reported as an unknown switch.
TEST(Unattended, AcceptLicenseIsASwitchOfItsOwn) {
  const struct {
    std::vector<std::string> args;
    bool accepted;
  } cases[] = {
      {{"/S", "/ACCEPTLICENSE"}, true},
      {{"/acceptlicense", "/S"}, true},
      {{"/S"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const UnattendedOptions o = ParseCommandLine(c.args);
    EXPECT_EQ(o.acceptLicense, c.accepted);
    EXPECT_TRUE(o.silent);
    EXPECT_EQ(o.problem, "") << "not an unknown switch";
  }
}

TEST(Unattended, ExitStatusPerResult) {
  // 0 and -2 give 0, 1 to 3 pass through unchanged, -1 gives 4, and a value outside these, such as
  // 7, gives 0.
  const std::pair<int, int> cases[] = {{0, 0}, {-2, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 4}, {7, 0}};
  for (const auto& [result, status] : cases) EXPECT_EQ(ExitStatusFor(result), status) << result;
}

// The inner block ends the log's lifetime before the file is read back.
TEST(Unattended, RunLogKeepsMessagesDiagnosticsAndAnswers) {
  TempDir temp;
  const std::string path = temp.File("run.log");
  {
    RunLog log(path);
    ASSERT_TRUE(log.IsOpen());
    SilentMessageBoxes boxes(&log);
    // The answer 6 is logged as "-> Yes" after the bracketed title. The untitled box returns 1,
    // and its line has no brackets and no answer.
    EXPECT_EQ(boxes.Show("Reinstall?", "Vantor Setup", 0x24), 6);
    EXPECT_EQ(boxes.Show("Setup canceled.", "", 0x30), 1);
    // Written through the app frame, yet it lands in the same file while the log is open.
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
