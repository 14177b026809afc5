#pragma once
// A CSetupObject wired to fakes, with a temporary directory that serves as
// current directory, temporary path and destination.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "Setup/SetupObject.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"
#include "support/setup/FakeSetup.h"

class SetupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes.system.currentDirectory = temp.Path();
    fakes.system.tempPath = temp.Path() + kSep;
#ifdef _WIN32
    // The temporary folder's drive is one of the system's: a destination
    // under it passes the directory page.
    fakes.drives.drives.push_back({temp.Path().substr(0, 3), ""});
#endif
    setup = std::make_unique<CSetupObject>(fakes.Services(), &ui);
  }
  void TearDown() override { setup.reset(); }

  // Waits until no worker copies, at most limit; false when it did not end
  // (a hung worker fails the test instead of hanging the suite).
  bool WaitForIdle(std::chrono::seconds limit = std::chrono::seconds(60)) {
    return setup->Copies().WaitForIdle(limit);
  }

  // The texts of the messages shown so far.
  std::vector<std::string> ShownTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : fakes.messageBoxes.shown) texts.push_back(box.text);
    return texts;
  }

#ifdef _WIN32
  static constexpr const char* kSep = "\\";
#else
  static constexpr const char* kSep = "/";
#endif

  TempDir temp;
  FakeServices fakes;
  FakeSetupWindows ui;
  FakeTextSource texts{{
      {"SETUP_STR_NO_ACCESS", "no access"},
      {"SETUP_STR_NOT_ENOUGH_SPACE", "Not enough space to install %0."},
      {"SETUP_STR_ALREADY_INSTALLED", "%0 already installed."},
      {"SETUP_STR_RESULT_INTERERR", "interr"},
      {"SETUP_STR_RESULT_CANCELUSER", "canceled"},
      {"SETUP_STR_RESULT_ERROR", "error\\nmay not work"},
      {"SETUP_STR_RESULT_RESTART", "restart?"},
      {"SETUP_STR_RESULT_DIRECTX_ERROR", "dx error"},
      {"SETUP_STR_ERR_FILE_READ", "File read error:\\n%1"},
      {"SETUP_STR_ERR_FILE_NOT_FOUND", "File not found:\\n%1"},
  }};
  std::unique_ptr<CSetupObject> setup;
};
