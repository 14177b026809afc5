// The wizard's opt-in parts and the copy page's estimate: the licence page
// (its place, Next, its file and text, the unattended rule), the language
// question, and the time left over progress series on a clock of the test's.
#include <gtest/gtest.h>

#include <cmath>

#include "PagesFixture.h"
#include "Setup/Pages/LanguageQuestion.h"
#include "Setup/Pages/LicensePage.h"
#include "Setup/Pages/RemainingTime.h"
#include "Setup/Pages/WizardSheet.h"
#include "Ui/Headless/HeadlessWindows.h"
#include "support/setup/PackageBytes.h"

namespace {
using Files = std::vector<std::pair<std::string, std::string>>;
const WizardPage L = WizardPage::License, A = WizardPage::AllUsers, D = WizardPage::Directory,
                 C = WizardPage::Copy;
}  // namespace

using LicensePageTest = PagesFixture;

TEST_F(LicensePageTest, ComesFirstAndHoldsNextUntilAccepted) {
  setup->directxMode = DirectXMode::No;
  setup->licenseFile = "EULA.txt";
  WizardSheetLogic sheet(*setup);
  EXPECT_EQ(sheet.Pages(), (std::vector<WizardPage>{L, A, D, C}));
  EXPECT_EQ(sheet.ButtonsFor(0), (WizardButtons{false, false}));
  sheet.SetLicenseAccepted(true);
  EXPECT_EQ(sheet.ButtonsFor(0), (WizardButtons{false, true}));
  sheet.SetLicenseAccepted(false);
  EXPECT_EQ(sheet.ButtonsFor(0), (WizardButtons{false, false}));
  // Only the licence page waits for the box.
  EXPECT_EQ(sheet.ButtonsFor(1), (WizardButtons{true, true}));
  // A repair asks nothing again.
  setup->run.mode = RunMode::Repair;
  EXPECT_EQ(WizardSheetLogic(*setup).Pages(), std::vector<WizardPage>{C});
}

TEST_F(LicensePageTest, TextFilesAreBroughtToUtf8WithCrLf) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"UTF-8 without a mark, LF", "a\nb\n", "a\r\nb\r\n"},
      {"UTF-8 with its mark, CR LF",
       "\xEF\xBB\xBF"
       "F\xC3\xBCr\r\nx",
       "F\xC3\xBCr\r\nx"},
      {"lone CR", "a\rb", "a\r\nb"},
      {"UTF-16 LE",
       std::string("\xFF\xFE"
                   "A\0\x16\x04\n\0",
                   8),
       "A\xD0\x96\r\n"},
      {"UTF-16 BE", std::string("\xFE\xFF\0A\x04\x16", 6), "A\xD0\x96"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeLicenseText(c.bytes), c.text) << c.what;
}

TEST_F(LicensePageTest, FileInTheLanguageElseEnglishFromTheSupportFilesOnly) {
  setup->Package().sourceDir = temp.Path() + kSep;
  setup->run.appName = "Vantor";
  setup->licenseFile = "EULA%L.txt";
  // The package carries its script and its support files; beside it lies a
  // file of the same name, which another program may have put there.
  fakes.resources.Add("SETUP.DAT", "A:Vantor\r\n");
  fakes.resources.Add("SETUP_3RD_PARTY_AND_DATA",
                      BankBytes(Files{{"EULA.german.txt", "Deutsch"}, {"EULA.txt", "English"}}));
  temp.Write("EULA.russian.txt", "planted");
  struct Case {
    const char* suffix;
    const char* text;
  };
  for (const Case& c :
       {Case{".german", "Deutsch"}, Case{".russian", "English"}, Case{"", "English"}}) {
    SCOPED_TRACE(c.suffix);
    setup->run.langSuffix = c.suffix;
    LicenseText license;
    ASSERT_TRUE(LoadLicense(*setup, license));
    EXPECT_EQ(license.text, c.text);
    EXPECT_FALSE(license.rtf);
  }
  // Nothing of the package's: a message names the file, and the run fails.
  setup->licenseFile = "Terms%L.rtf";
  setup->run.langSuffix = ".german";
  temp.Write("Terms.rtf", "{\\rtf1 planted}");
  LicenseText license;
  EXPECT_FALSE(LoadLicense(*setup, license));
  EXPECT_EQ(setup->result, RESULT_ERROR);
  ASSERT_EQ(ShownTexts().size(), 1u);
  EXPECT_NE(ShownTexts()[0].find("Terms.german.rtf"), std::string::npos) << ShownTexts()[0];
  // A name that leaves the support folder is never read.
  setup->licenseFile = "..\\EULA.txt";
  EXPECT_EQ(LicenseFilePath(*setup), "");
}

TEST_F(LicensePageTest, RtfIsKeptAsWritten) {
  setup->run.appName = "Vantor";
  setup->licenseFile = "EULA.rtf";
  fakes.resources.Add("SETUP.DAT", "A:Vantor\r\n");
  fakes.resources.Add("SETUP_3RD_PARTY_AND_DATA",
                      BankBytes(Files{{"EULA.rtf", "{\\rtf1 \\b Terms\\b0\n}"}}));
  LicenseText license;
  ASSERT_TRUE(LoadLicense(*setup, license));
  EXPECT_TRUE(license.rtf);
  EXPECT_EQ(license.text, "{\\rtf1 \\b Terms\\b0\n}");
}

TEST_F(LicensePageTest, WithoutAPlayerOnlyTheCommandLineAccepts) {
  setup->run.appName = "Vantor";
  setup->licenseFile = "EULA.txt";
  setup->directxMode = DirectXMode::No;
  fakes.resources.Add("SETUP.DAT", "A:Vantor\r\n");
  fakes.resources.Add("SETUP_3RD_PARTY_AND_DATA", BankBytes(Files{{"EULA.txt", "Terms"}}));
  HeadlessWindows headless;
  EXPECT_FALSE(headless.RunWizard(*setup));
  EXPECT_EQ(setup->result, RESULT_INTERERR);
  ASSERT_EQ(ShownTexts().size(), 1u);
  EXPECT_NE(ShownTexts()[0].find("/ACCEPTLICENSE"), std::string::npos) << ShownTexts()[0];
  EXPECT_NE(ShownTexts()[0].find("Vantor"), std::string::npos) << ShownTexts()[0];
  // No licence: nothing to accept.
  setup->licenseFile.clear();
  setup->result = RESULT_OK;
  EXPECT_TRUE(LicenseAcceptedUnattended(*setup));
  setup->licenseFile = "EULA.txt";
  setup->run.licenseAccepted = true;
  EXPECT_TRUE(LicenseAcceptedUnattended(*setup));
  EXPECT_EQ(setup->result, RESULT_OK);
  EXPECT_EQ(ShownTexts().size(), 1u);
}

using LanguageQuestionTest = PagesFixture;

TEST_F(LanguageQuestionTest, AskedOnlyWhenThereIsAChoiceTheRunsLanguageSelected) {
  const std::vector<std::string> all = {"English", "Czech", "German", "Russian", "Klingon"};
  struct Case {
    const char* what;
    bool ask;
    bool chosenOnCommandLine;
    RunMode mode;
    std::vector<std::string> columns;
    bool asked;
  };
  const Case cases[] = {
      {"asked", true, false, RunMode::Install, all, true},
      {"the script does not ask", false, false, RunMode::Install, all, false},
      {"/LANG= named one", true, true, RunMode::Install, all, false},
      {"a repair", true, false, RunMode::Repair, all, false},
      {"one language the installer speaks",
       true,
       false,
       RunMode::Install,
       {"English", "Klingon"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setup->askLanguage = c.ask;
    setup->run.languageChosen = c.chosenOnCommandLine;
    setup->run.mode = c.mode;
    setup->run.languageName = "German";
    LanguageQuestion question;
    EXPECT_EQ(AskLanguage(*setup, setup->run, c.columns, question), c.asked);
  }
  setup->run.languageChosen = false;
  setup->run.mode = RunMode::Install;
  LanguageQuestion question;
  ASSERT_TRUE(AskLanguage(*setup, setup->run, all, question));
  std::vector<std::string> names;
  for (const LanguageInfo* language : question.languages) names.push_back(language->ownName);
  EXPECT_EQ(names, (std::vector<std::string>{"English",
                                             "\xC4\x8C"
                                             "e\xC5\xA1tina",
                                             "Deutsch",
                                             "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8"
                                             "\xD0\xB9"}));
  EXPECT_EQ(question.selected, 2u);    // the system's German
  setup->run.languageName = "Polish";  // not in the table: the first
  ASSERT_TRUE(AskLanguage(*setup, setup->run, all, question));
  EXPECT_EQ(question.selected, 0u);
}

// The estimate over series of progress samples a tenth of a second apart,
// on the test's clock.
class RemainingTimeTest : public PagesFixture {
 protected:
  struct Phase {
    int64_t ms;             // how long it lasts
    double bytesPerSecond;  // the copy's pace in it
  };
  struct Sample {
    int64_t ms;
    int64_t done;
    double estimate;
  };
  static std::vector<Sample> Run(const std::vector<Phase>& phases, int64_t total) {
    int64_t now = 0;
    RemainingTimeEstimate estimate([&now] { return now; });
    std::vector<Sample> samples;
    double done = 0;
    for (const Phase& phase : phases)
      for (int64_t t = 0; t < phase.ms; t += 100) {
        const int64_t bytes = std::min<int64_t>(total, static_cast<int64_t>(done));
        samples.push_back({now, bytes, estimate.Update(bytes, total)});
        now += 100;
        done += phase.bytesPerSecond / 10;
      }
    return samples;
  }
};

TEST_F(RemainingTimeTest, SilentAtFirstThenSteadyThroughStallsAndBursts) {
  constexpr double kMB = 1 << 20;
  struct Case {
    const char* what;
    std::vector<Phase> phases;
    int64_t total;
    // At the end of the series: the true time left, and how close the
    // estimate must be by then.
    double trueLeft;
    double tolerance;
  };
  const Case cases[] = {
      {"steady", {{60000, 10 * kMB}}, static_cast<int64_t>(1200 * kMB), 60, 0.05},
      {"a stall",
       {{20000, 10 * kMB}, {10000, 0}, {30000, 10 * kMB}},
       static_cast<int64_t>(1000 * kMB),
       50,
       0.25},
      {"a burst of small files",
       {{20000, 10 * kMB}, {500, 400 * kMB}, {30000, 10 * kMB}},
       static_cast<int64_t>(1200 * kMB),
       55,
       0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Sample> samples = Run(c.phases, c.total);
    double previous = -1;
    int64_t previousMs = 0;
    for (const Sample& s : samples) {
      if (s.ms < RemainingTimeEstimate::kWarmUpMs) {
        EXPECT_LT(s.estimate, 0) << "said something after " << s.ms << " ms";
        continue;
      }
      ASSERT_GE(s.estimate, 0) << "nothing said after " << s.ms << " ms";
      if (previous >= 0) {
        // Never more than a third away from where the last one counted down to.
        const double elapsed = (s.ms - previousMs) / 1000.0;
        EXPECT_LE(std::fabs(s.estimate - previous), previous / 3 + elapsed + 1e-9)
            << "jumped from " << previous << " to " << s.estimate << " at " << s.ms << " ms";
      }
      previous = s.estimate;
      previousMs = s.ms;
    }
    EXPECT_NEAR(previous, c.trueLeft, c.trueLeft * c.tolerance);
  }
}

TEST_F(RemainingTimeTest, AStallRaisesTheEstimateGraduallyNotAtOnce) {
  constexpr double kMB = 1 << 20;
  const std::vector<Sample> samples =
      Run({{10000, 10 * kMB}, {10000, 0}}, static_cast<int64_t>(600 * kMB));
  const double beforeStall = samples[99].estimate;  // at 9.9 s
  const double oneSecondIn = samples[110].estimate;
  const double tenSecondsIn = samples.back().estimate;
  // Left alone, it would count down by a second; a second of stall moves
  // it by at most a third from there, ten seconds more than that.
  EXPECT_LE(oneSecondIn, (beforeStall - 1.1) * 4 / 3 + 0.1);
  EXPECT_GT(tenSecondsIn, beforeStall);
}

TEST_F(RemainingTimeTest, TextInMinutesRoundedUpSecondsBelowAMinute) {
  texts.texts["SETUP_WIZARD_STP_REMAINING_MIN"] = "noch etwa %1 Min.";
  texts.texts["SETUP_WIZARD_STP_REMAINING_SEC"] = "noch etwa %1 s";
  const std::pair<double, const char*> cases[] = {
      {-1, ""},
      {0, "noch etwa 5 s"},
      {3.2, "noch etwa 5 s"},
      {41, "noch etwa 45 s"},
      {59.5, "noch etwa 60 s"},
      {60, "noch etwa 1 Min."},
      {61, "noch etwa 2 Min."},
      {3600, "noch etwa 60 Min."},
  };
  for (const auto& c : cases) EXPECT_EQ(RemainingText(*setup, c.first), c.second) << c.first;
}
