// The insert-disc prompt and the text walk shared by every dialog.
#include <gtest/gtest.h>

#include <map>

#include "PagesFixture.h"
#include "Setup/Pages/DiscPrompt.h"
#include "Setup/Pages/WindowTree.h"
#include "Ui/Headless/HeadlessWindows.h"
#include "Ui/Headless/MemoryDialog.h"

class DiscPromptTest : public PagesFixture {
 protected:
  void SetUp() override {
    PagesFixture::SetUp();
    cd.label = "VANTOR_2";
    cd.checkFile = "disc2.id";
    // The second drive's label differs from cd.label only in letter case, yet the prompt below
    // still finds that drive.
    fakes.drives.drives = {{temp.Path() + kSep + "c" + kSep, "SYSTEM"},
                           {temp.Path() + kSep + "d" + kSep, "vantor_2"}};
  }
  CCdRom cd;
  MemoryDialog dialog = MemoryTemplates::DiscPrompt();
  // Filled with the root of the drive that holds the disc once it is found.
  std::string root;
};

TEST_F(DiscPromptTest, PromptNamesTheDiscAndClosesOnceItAppears) {
  DiscPromptLogic logic(*setup, cd, root, dialog, dialog, dialog.Root());
  logic.Init();
  EXPECT_EQ(dialog.ControlText(ControlId::kDiscPrompt), "Please insert CD labelled: \"VANTOR_2\".");
  EXPECT_EQ(dialog.ControlText(ControlId::kCancel), "Cancel");
  // OnTimer returns false while no drive holds the check file. Once it appears it returns true and
  // writes that drive's root into root.
  EXPECT_FALSE(logic.OnTimer());
  temp.Write("d/disc2.id", "");
  EXPECT_TRUE(logic.OnTimer());
  EXPECT_EQ(root, temp.Path() + kSep + "d" + kSep);
}

TEST_F(DiscPromptTest, HeadlessPromptPollsUntilTheDiscOrTheTimeout) {
  using std::chrono::milliseconds;
  // With no check file anywhere, a 30 ms limit polled every 5 ms ends in Cancel after at least two
  // drive enumerations.
  HeadlessWindows gone(milliseconds(30), milliseconds(5));
  EXPECT_EQ(gone.InsertDisc(*setup, cd, root), kIdCancel);
  EXPECT_GE(fakes.drives.enumerations, 2);
  temp.Write("d/disc2.id", "");
  HeadlessWindows found(milliseconds(1000), milliseconds(5));
  EXPECT_EQ(found.InsertDisc(*setup, cd, root), kIdOk);
  EXPECT_EQ(root, temp.Path() + kSep + "d" + kSep);
}

// A nested window tree: a sheet, its pages, their controls.
class NestedTree : public IWindowTree {
 public:
  struct Window {
    std::string text;
    std::vector<Window> children;
    int sets = 0;
  };
  // Index records each window's parent by address, so the children vectors must not be resized
  // afterwards or the map keys go stale.
  explicit NestedTree(Window root) : root(std::move(root)) { Index(&this->root, nullptr); }
  Node FirstChild(Node window) override {
    auto* w = static_cast<Window*>(window);
    return w->children.empty() ? nullptr : &w->children.front();
  }
  Node NextSibling(Node window) override {
    auto* w = static_cast<Window*>(window);
    Window* parent = parents[w];
    if (!parent || w == &parent->children.back()) return nullptr;
    // Children sit contiguously in a vector, so the next sibling is the next element. The last
    // child, and the root (which has no parent), have none.
    return w + 1;
  }
  std::string Text(Node window) override { return static_cast<Window*>(window)->text; }
  void SetText(Node window, const std::string& text) override {
    auto* w = static_cast<Window*>(window);
    w->text = text;
    // Counts writes so the test can tell a text that was rewritten from one left alone.
    ++w->sets;
  }
  Window root;
  std::map<Window*, Window*> parents;

 private:
  void Index(Window* w, Window* parent) {
    parents[w] = parent;
    for (auto& child : w->children) Index(&child, w);
  }
};

using WindowTreeTest = PagesFixture;

TEST_F(WindowTreeTest, EveryWindowAtEveryDepthOnlyChangedTextsAreSet) {
  using W = NestedTree::Window;
  NestedTree tree(W{"$SETUP_WIZARD_DIR_TITLE",
                    {W{"< &Back", {}}, W{"", {W{"$SETUP_WIZARD_DIR_MESSAGE", {W{"%0", {}}}}}},
                     W{"100% sure $", {}}}});
  // The walk reaches every depth: the title, a grandchild, and a great-grandchild holding "%0".
  LocalizeWindowTree(*setup, tree, &tree.root);
  EXPECT_EQ(tree.root.text, "Vantor Setup");
  // A label without a leading '$' is not written at all, not even with its own text.
  EXPECT_EQ(tree.root.children[0].sets, 0);  // the system's labels stay untouched
  EXPECT_EQ(tree.root.children[1].sets, 0);
  EXPECT_EQ(tree.root.children[1].children[0].text, "Vantor directory:");
  EXPECT_EQ(tree.root.children[1].children[0].children[0].text, "Vantor");
  // A '$' that is not at the start, and a '%' not followed by a digit, leave the text unchanged
  // and unwritten.
  EXPECT_EQ(tree.root.children[2].text, "100% sure $");
  EXPECT_EQ(tree.root.children[2].sets, 0);
}
