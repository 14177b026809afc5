/*
 * Completes the insert-disc prompt with the wanted disc's label, then looks for the disc on each
 * timer tick and leaves the found root in the caller's string.
 */
#include "Setup/Pages/DiscPrompt.h"

#include "Setup/Pages/WindowTree.h"
#include "Setup/SetupObject.h"

DiscPromptLogic::DiscPromptLogic(CSetupObject& setup, const CCdRom& cd, std::string& root,
                                 IControlView& view, IWindowTree& tree, IWindowTree::Node dialog)
    : setup_(setup), cd_(cd), root_(root), view_(view), tree_(tree), dialog_(dialog) {}

void DiscPromptLogic::Init() {
  LocalizeWindowTree(setup_, tree_, dialog_);
  const std::string prompt = view_.ControlText(ControlId::kDiscPrompt);
  // Reads the prompt back after localizing, so the label is appended to the already translated
  // text.
  view_.SetControlText(ControlId::kDiscPrompt, prompt + " \"" + cd_.label + "\".");
}

bool DiscPromptLogic::OnTimer() { return setup_.FindDisc(cd_, root_); }
