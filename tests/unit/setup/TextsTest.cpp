#include <gtest/gtest.h>

#include "Common/AppFrame.h"
#include "Setup/BuiltInTexts.h"
#include "support/setup/SetupFixture.h"

using TextsTest = SetupFixture;

TEST_F(TextsTest, LocalizedTextReplacesItsEscapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"say \\\"hi\\\"", "say \"hi\""},
      {"it\\'s", "it's"},
      {"a\\\\b", "a\\b"},
      {"one\\ntwo\\rthree\\tfour", "one\ntwo\rthree\tfour"},
      {"last\\", "last\\"},            // a backslash standing last stays
      {"\\q and \\0", "\\q and \\0"},  // unknown escapes stay
      {"\\\\n", "\\n"},                // an escaped backslash before n
      {"", ""},
  };
  for (const auto& [raw, expected] : cases) {
    texts.texts["KEY"] = raw;
    EXPECT_EQ(setup->LocalizedText("KEY"), expected) << raw;
  }
  EXPECT_EQ(setup->LocalizedText("MISSING"), "");
}

// No message is ever empty: a key the installer shows has its own English
// text where the table lacks the key or holds no text for it. Keys of the
// publisher's have none.
TEST_F(TextsTest, TheInstallersOwnTextsStandInForMissingOnes) {
  const std::string error = "Setup encountered an error.\nApplication may not work properly.";
  texts.texts.erase("SETUP_STR_RESULT_ERROR");
  texts.texts["SETUP_STR_RESULT_CANCELUSER"] = "";
  texts.texts["SETUP_STR_APP_NAME"] = "Installation von %0";
  EXPECT_EQ(setup->LocalizedText("SETUP_STR_RESULT_ERROR"), error);  // not in the table
  EXPECT_EQ(setup->LocalizedText("setup_str_result_error"), error);  // keys in any case
  EXPECT_EQ(setup->LocalizedText("SETUP_STR_RESULT_CANCELUSER"), "Setup canceled.");  // empty
  EXPECT_EQ(setup->LocalizedText("SETUP_STR_APP_NAME"), "Installation von %0");       // the table's
  EXPECT_EQ(setup->LocalizedText("MYGAME_PLAY"), "");
  ITextSource* previous = SetTextSource(nullptr);
  EXPECT_EQ(setup->LocalizedText("SETUP_STR_RESULT_ERROR"), error);
  EXPECT_EQ(setup->LocalizedText("MYGAME_PLAY"), "");
  SetTextSource(previous);
}

// The built-in texts are table texts: setup-pack init writes them into a
// starter setup.csv as they stand, so a line break in one must be the
// table's escape, never a raw one that splits the table's line.
TEST(BuiltInTexts, AreSingleLineTableTexts) {
  size_t count = 0;
  const BuiltInText* texts = BuiltInTexts(count);
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i)
    EXPECT_EQ(std::string(texts[i].text).find_first_of("\r\n"), std::string::npos) << texts[i].key;
}

TEST_F(TextsTest, ShowMessageFillsTheApplicationNameEverywhere) {
  setup->run.appName = "Vantor";
  fakes.messageBoxes.answers = {kIdNo};
  EXPECT_EQ(setup->ShowMessage("%0 and %0 again, 100%", 0x24), kIdNo);
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].text, "Vantor and Vantor again, 100%");
  EXPECT_EQ(fakes.messageBoxes.shown[0].type, 0x24u);
}

TEST_F(TextsTest, FileReportsNameThePath) {
  setup->run.appName = "Vantor";
  setup->ReportFileNotFound("C:\\x\\%0.dat", false);
  EXPECT_EQ(setup->result, RESULT_OK);
  setup->ReportFileReadError("D:\\y.bin", true);
  EXPECT_EQ(setup->result, RESULT_INTERERR);
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 2u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].text, "File not found:\nC:\\x\\Vantor.dat");
  EXPECT_EQ(fakes.messageBoxes.shown[1].text, "File read error:\nD:\\y.bin");
  EXPECT_EQ(fakes.messageBoxes.shown[1].type, 0x10u);
}

TEST_F(TextsTest, FileExistsReportsOnlyWhenAsked) {
  const std::string there = temp.Write("here.txt", "x");
  EXPECT_TRUE(setup->FileExists(there, true));
  EXPECT_FALSE(setup->FileExists(temp.File("missing.txt"), false));
  EXPECT_TRUE(fakes.messageBoxes.shown.empty());
  EXPECT_FALSE(setup->FileExists(temp.File("missing.txt"), true));
  EXPECT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(setup->result, RESULT_INTERERR);
}

struct ExpandCase {
  const char* in;
  bool appNameOn;
  const char* out;
  bool replaced;
};

TEST_F(TextsTest, ExpandLineReplacesReferences) {
  texts.texts = {
      {"NAME", "Vantor"}, {"", "<empty>"}, {"NESTED", "[$NAME]"}, {"FIELD", "a:b"}, {"K_1", "k1"}};
  setup->run.appName = "Game";
  const ExpandCase cases[] = {
      {"A:$NAME", false, "A:Vantor", true},   {"A:$NESTED!", false, "A:[Vantor]!", true},
      {"S:$FIELD", false, "S:a:b", true},     {"x$K_1.y", false, "xk1.y", true},
      {"cost 5$", false, "cost 5$", false},  // "$" last is never expanded
      {"$ x", false, "<empty> x", true},     // the empty key's text
      {"%0 Setup", false, "%0 Setup", false}, {"%0 Setup", true, "Game Setup", true},
      {"50% off", true, "50% off", false},    {"%", true, "%", false},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(setup->ExpandLine(text, c.appNameOn), c.replaced) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST_F(TextsTest, ASelfReferenceStopsWithADiagnostic) {
  texts.texts = {{"LOOP", "x$LOOP"}};
  CapturingAppFrame capture;
  std::string text = "T:$LOOP";
  EXPECT_TRUE(setup->ExpandLine(text, false));
  EXPECT_EQ(capture.lines.size(), 1u);
  EXPECT_EQ(capture.levels[0], DiagLevel::Warning);
  EXPECT_LT(text.size(), 2000u);
}
