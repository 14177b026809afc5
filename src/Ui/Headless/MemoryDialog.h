#pragma once
// A dialog kept in memory: a caption and a flat list of controls with their
// texts, states and rectangles. The headless driver shows its pages and
// dialogs in these, and tests read them back.
#include <string>
#include <vector>

#include "Setup/Pages/ResultDialog.h"

class MemoryDialog : public IResultDialogView, public IWindowTree {
 public:
  struct Control {
    int id = 0;
    std::string text;
    ViewRect rect;
    bool checked = false;
    bool shown = true;
    bool enabled = true;
  };

  MemoryDialog(std::string caption, std::vector<Control> controls, int clientHeight = 0);

  Node Root() { return &caption_; }
  // The control with this id, or nullptr.
  Control* Find(int id);
  const std::string& Caption() const { return caption_.text; }
  int ClientHeight() const { return clientHeight_; }
  // How many texts were set through the tree or the control operations. A
  // count, not the texts: a silent install of 20,000 files sets two names
  // per file, and keeping them all cost megabytes.
  size_t TextSetCount() const { return textSetCount_; }

  // IControlView / IResultDialogView
  bool Checked(int id) override;
  void SetChecked(int id, bool checked) override;
  void ShowControl(int id, bool shown) override;
  void EnableControl(int id, bool enabled) override;
  std::string ControlText(int id) override;
  void SetControlText(int id, const std::string& text) override;
  bool ControlRect(int id, ViewRect& rect) override;
  void MoveControl(int id, const ViewRect& rect) override;
  void SetClientHeight(int height) override { clientHeight_ = height; }

  // IWindowTree: the caption is the root, the controls its children.
  Node FirstChild(Node window) override;
  Node NextSibling(Node window) override;
  std::string Text(Node window) override;
  void SetText(Node window, const std::string& text) override;

 private:
  Control caption_;
  std::vector<Control> controls_;
  int clientHeight_;
  size_t textSetCount_ = 0;
};

// The templates the installer's windows are made from, with positions in
// dialog units taken as pixels.
namespace MemoryTemplates {
MemoryDialog AllUsersPage();
MemoryDialog LicensePage();
MemoryDialog DirectoryPage();
MemoryDialog DirectXPage();
MemoryDialog CopyPage();
MemoryDialog ResultDialog();
MemoryDialog DiscPrompt();
}  // namespace MemoryTemplates
