#include "Setup/Pages/WindowTree.h"

#include "Setup/SetupObject.h"

namespace {
// Dialogs are a few levels deep; a cycle or a runaway tree stops here.
constexpr int kMaxDepth = 64;

void LocalizeNode(const CSetupObject& setup, IWindowTree& tree, IWindowTree::Node window,
                  int depth) {
  std::string text = tree.Text(window);
  // Texts without a reference are never set, so system labels stay as they are.
  if (setup.ExpandLine(text, true)) tree.SetText(window, text);
  if (depth >= kMaxDepth) return;
  for (IWindowTree::Node child = tree.FirstChild(window); child; child = tree.NextSibling(child))
    LocalizeNode(setup, tree, child, depth + 1);
}
}  // namespace

void LocalizeWindowTree(const CSetupObject& setup, IWindowTree& tree, IWindowTree::Node window) {
  if (window) LocalizeNode(setup, tree, window, 0);
}
