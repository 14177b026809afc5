#pragma once
// A setup object on fakes with the texts the pages show.
#include <functional>

#include "support/setup/SetupFixture.h"

class PagesFixture : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    texts.texts.insert({
        {"SETUP_STR_CANCEL_SETUP_VERIFY", "Abort setup?"},
        {"SETUP_STR_PLEASE_SELECT_DIRECTORY", "Select %0 directory"},
        {"SETUP_STR_DIRECTX_NOT_FOUND", "( not found )"},
        {"SETUP_WIZARD_DIR_TITLE", "%0 Setup"},
        {"SETUP_WIZARD_DIR_MESSAGE", "%0 directory:"},
        {"SETUP_RESULTOK_TITLE", "%0 Setup"},
        {"SETUP_RESULTOK_MESSAGE", "Installed."},
        {"SETUP_RESULTOK_OK", "OK"},
        {"SETUP_ACTION_LAUNCH", "Play %0 now"},
        {"SETUP_INSERT_CDROM", "Please insert CD labelled:"},
        {"SETUP_DIALOG_CANCEL", "Cancel"},
    });
    setup->run.appName = "Vantor";
    setup->productFolder = "Vantor";
  }
};

// Message boxes that run a piece of code while a box is open (a tick that
// arrives during a question) and then answer.
class ReentrantMessageBoxes : public IMessageBoxes {
 public:
  int Show(const std::string& text, const std::string&, unsigned type) override {
    texts.push_back(text);
    types.push_back(type);
    if (whileOpen) whileOpen();
    return answer;
  }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}

  int answer = kIdNo;
  std::function<void()> whileOpen;
  std::vector<std::string> texts;
  std::vector<unsigned> types;
};
