// InstallRecord on its own: where a product's journal lies, and when the
// journal may not begin.
#include <gtest/gtest.h>

#include "Setup/InstallRecord.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

namespace {

// Records what would be shown; the table knows no text, so the record's own
// English stands in.
class ShownMessages : public IRunMessages {
 public:
  // Every message is kept for inspection and answered OK.
  int ShowMessage(const std::string& text, unsigned) override {
    shown.push_back(text);
    return kIdOk;
  }
  std::string LocalizedText(const std::string&) const override { return std::string(); }
  std::string Title() const override { return "Setup"; }
  std::vector<std::string> shown;
};

class InstallRecordTest : public ::testing::Test {
 protected:
  // Journals are placed in the private state folder; tests clear or replace it to reach the other
  // paths.
  InstallRecordTest() { fakes.system.privateStateFolder = "S:\\State"; }
  TempDir temp;
  FakeServices fakes;
  RunContext run;
  SetupModel model;
  ShownMessages messages;
};

// The journal path is the private folder, then the app name with characters that no file system
// takes turned into underscores and trailing dots and blanks removed, then .journal. For example,
// "Vantor: The <Return>?" gives "Vantor_ The _Return__". A name left empty becomes
// product.journal.
TEST_F(InstallRecordTest, OneJournalPerProductUnderANameAnyFileSystemTakes) {
  const struct {
    const char* appName;
    const char* file;
  } cases[] = {
      {"Vantor", "Vantor.journal"},
      {"Vantor: The <Return>?", "Vantor_ The _Return__.journal"},
      {"a/b\\c|d*\"e", "a_b_c_d__e.journal"},
      {"Trailing. . ", "Trailing.journal"},  // Windows drops them
      {"...", "product.journal"},
      {"", "product.journal"},
      {"Tab\there", "Tab_here.journal"},
  };
  for (const auto& c : cases) {
    run.appName = c.appName;
    InstallRecord record(fakes.Services(), run, model, messages);
    EXPECT_EQ(record.JournalPath(), std::string("S:\\State\\") + c.file) << c.appName;
  }
}

// With no private folder and no temp path, the journal path is empty and BeginJournal refuses. The
// message naming the program data folder is shown at the first refusal only.
TEST_F(InstallRecordTest, NoPrivateFolderNoJournalAndOneMessage) {
  fakes.system.privateStateFolder.clear();
  fakes.system.hasTempPath = false;
  run.appName = "Vantor";
  model.installDir = temp.File("Games/Vantor");
  InstallRecord record(fakes.Services(), run, model, messages);
  EXPECT_EQ(record.JournalPath(), "");
  EXPECT_FALSE(record.BeginJournal());
  EXPECT_FALSE(record.BeginJournal()) << "nothing is changed without a journal";
  ASSERT_EQ(messages.shown.size(), 1u) << "told once";
  EXPECT_NE(messages.shown[0].find("the system's program data folder"), std::string::npos);
  EXPECT_FALSE(record.Journal().Active());
}

// Another run holding the lock "destination:" plus the folder, without its trailing separator,
// blocks BeginJournal with a message naming the folder. Once the lock is free, the same record
// begins and asks for that lock.
TEST_F(InstallRecordTest, AnotherRunInTheSameFolderKeepsTheJournalShut) {
  fakes.system.privateStateFolder = temp.Path();
  run.appName = "Vantor";
  model.installDir = temp.File("Games/Vantor") + "\\";
  const std::string folder = temp.File("Games/Vantor");
  fakes.runLocks.heldElsewhere.insert("destination:" + folder);
  InstallRecord record(fakes.Services(), run, model, messages);
  EXPECT_FALSE(record.BeginJournal());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find(folder), std::string::npos) << messages.shown[0];
  EXPECT_FALSE(record.Journal().Active());

  fakes.runLocks.heldElsewhere.clear();
  EXPECT_TRUE(record.BeginJournal());
  EXPECT_TRUE(record.Journal().Active());
  EXPECT_EQ(fakes.runLocks.asked.back(), "destination:" + folder);
}

}  // namespace
