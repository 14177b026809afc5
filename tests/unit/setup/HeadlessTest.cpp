/*
 * Runs the headless wizard over a setup with one log item and no files. It checks that the wizard
 * reaches STEP_RESULT with RESULT_OK and that the log-writing step put the log's title first.
 */
#include <gtest/gtest.h>

#include "Ui/Headless/HeadlessWindows.h"
#include "support/setup/SetupFixture.h"

using HeadlessTest = SetupFixture;

TEST_F(HeadlessTest, WizardRunsTheCopyAndIntegrationStepsToTheResult) {
  HeadlessWindows headless;
  setup->installDir = temp.Path();
  auto log = std::make_unique<CSetupLogFileItem>();
  log->fileName = "UnInstall.log";
  log->title = "Vantor";
  log->parentLogs = {"UnInstall.log"};
  setup->logItems.push_back(std::move(log));
  EXPECT_TRUE(headless.RunWizard(*setup));
  EXPECT_EQ(setup->CurrentStep(), STEP_RESULT);
  EXPECT_EQ(setup->result, RESULT_OK);
  // Step 50 ran: the log was written.
  EXPECT_EQ(temp.Read("UnInstall.log").substr(0, 8), "Vantor\r\n");
}
