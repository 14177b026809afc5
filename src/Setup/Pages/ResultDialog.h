#pragma once
// The result dialog: one check box per finishing action, sized to the
// number of actions, and the choices written back on OK.
#include <cstddef>
#include <string>

#include "Setup/Pages/PageViews.h"

class CSetupObject;

class IResultDialogView : public IControlView {
 public:
  // Resizes the dialog so that its client area is this many pixels high,
  // keeping its top-left corner and width.
  virtual void SetClientHeight(int height) = 0;
};

class ResultDialogLogic {
 public:
  static constexpr size_t kBoxCount = 10;
  // Action i uses box i: they stand top to bottom in action order.
  static const int kActionBoxes[kBoxCount];
  // Pixels between the last box (or the message) and OK, and below OK.
  static constexpr int kGap = 7;
  // Where OK goes when the dialog has neither actions nor a message.
  static constexpr int kDefaultTop = 70;

  ResultDialogLogic(CSetupObject& setup, IResultDialogView& view, IWindowTree& tree,
                    IWindowTree::Node dialog);

  // Dialog initialization: boxes, texts, layout.
  void Init();
  // OK: the ticks go to actionStates.
  void StoreChoices();

  // Whether an action line is offered, and its caption.
  static bool ActionOffered(const std::string& line, std::string& caption, bool& ticked);

 private:
  size_t ActionCount() const;
  CSetupObject& setup_;
  IResultDialogView& view_;
  IWindowTree& tree_;
  IWindowTree::Node dialog_;
};
