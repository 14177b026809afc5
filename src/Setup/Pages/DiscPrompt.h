#pragma once
// The insert-disc prompt: names the disc wanted and looks for it on every
// tick of its two-second timer.
#include <string>

#include "Setup/Pages/PageViews.h"

class CSetupObject;
struct CCdRom;

class DiscPromptLogic {
 public:
  static constexpr unsigned kPollMilliseconds = 2000;

  DiscPromptLogic(CSetupObject& setup, const CCdRom& cd, std::string& root, IControlView& view,
                  IWindowTree& tree, IWindowTree::Node dialog);

  // Dialog initialization: the texts localized, the prompt completed with
  // the disc's label.
  void Init();
  // A tick of the timer: true when the disc was found (root is set) and the
  // prompt ends with OK.
  bool OnTimer();

 private:
  CSetupObject& setup_;
  const CCdRom& cd_;
  std::string& root_;
  IControlView& view_;
  IWindowTree& tree_;
  IWindowTree::Node dialog_;
};
