/*
 * Checks the process-wide stringtable registry: parsing CSV text for one language column,
 * case-free key lookup, priority order across tables, unloading, registered string ids,
 * LocalizedFormat, and loading preprocessed files from disk or from a bank. Tables are added
 * through the Add helper from in-memory streams, and every lookup goes through the free functions
 * over that shared registry. The fixture clears the registry around each test and captures
 * diagnostics, which many tests compare line by line along with their levels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/AppFrame.h"
#include "PreprocC/PreprocessorFunctions.h"
#include "Stringtable/Stringtable.h"
#include "support/TempDir.h"
#include "unit/preproc/MemoryEntries.h"

namespace {

class StringtableTest : public ::testing::Test {
 protected:
  // The registry and the language are global, so each test starts from no tables and English.
  void SetUp() override {
    ClearStringtables();
    SetStringtableLanguage("English");
  }
  void TearDown() override {
    ClearStringtables();
    // The language is reset to empty so that later tests do not inherit it.
    SetStringtableLanguage("");
  }
  // When clear is true, reloading a table of the same name empties it first; otherwise the new
  // keys are added to the existing table.
  static void Add(const char* table, const std::string& text, float priority = 0.0f,
                  bool clear = false) {
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    AddStringtable(table, in, priority, clear);
  }
  static std::string Text(const char* key) { return FindLocalizedString(key).Str(); }
  // Has tells a key whose text is empty apart from a missing key, which Text alone cannot do.
  static bool Has(const char* key) {
    SharedString text;
    return TryFindLocalizedString(key, text);
  }

  // Captures each diagnostic line together with its level.
  CapturingAppFrame log;
};

// The rows exercise the parser: lines before the LANGUAGE header are ignored, KEY2 has no text,
// both comment lines and the line without a key are skipped, KEY3 has only an English column, and
// a lower-case "language" after the header is an ordinary key.
const char kTwoLanguages[] =
    "junk,before,the header\n"
    "KEY0,x,y\n"
    "LANGUAGE,English,German\n"
    "KEY1,a,b\n"
    "KEY2\n"
    "comment,not,a key\n"
    "COMMENT\n"
    ",no key,here\n"
    "KEY3,only english\n"
    "language,is,a key now\n";

TEST_F(StringtableTest, KeepsTheColumnOfTheLanguage) {
  // The language name matches the header column in any case.
  SetStringtableLanguage("german");
  Add("global", kTwoLanguages);
  EXPECT_EQ("b", Text("KEY1"));
  // KEY3 has no German column, so it is present with empty text and no warning.
  EXPECT_EQ("", Text("KEY3"));
  EXPECT_TRUE(Has("KEY3"));
  EXPECT_TRUE(log.lines.empty());

  ClearStringtables();
  SetStringtableLanguage("English");
  Add("global", kTwoLanguages);
  EXPECT_EQ("a", Text("KEY1"));
  EXPECT_EQ("only english", Text("KEY3"));
  EXPECT_EQ("is", Text("LANGUAGE"));
  // Lines before the header, comment lines and lines without a key add nothing.
  EXPECT_FALSE(Has("KEY0"));
  EXPECT_FALSE(Has("junk"));
  EXPECT_FALSE(Has("COMMENT"));
  EXPECT_FALSE(Has(""));
  // Only KEY1, KEY2, KEY3 and "language" are stored.
  EXPECT_EQ(4, StringtableList().at(0)->Count());
}

TEST_F(StringtableTest, UnknownLanguageWarnsAndTakesTheFirstColumn) {
  SetStringtableLanguage("French");
  Add("global", kTwoLanguages);
  // French is not in the header, so a warning is logged and the first language column, English, is
  // used.
  EXPECT_EQ((std::vector<std::string>{"Unsupported language French in stringtable"}), log.lines);
  EXPECT_EQ(DiagLevel::Warning, log.levels.at(0));
  EXPECT_EQ("a", Text("KEY1"));
}

TEST_F(StringtableTest, HeaderColumnsEndAtTheFirstEmptyField) {
  SetStringtableLanguage("German");
  // The empty third field ends the list of languages, so the German column after it is never seen.
  Add("global", "LANGUAGE,English,,German\nK,a,b,c\n");
  EXPECT_TRUE(log.Contains("Unsupported language German in stringtable"));
  EXPECT_EQ("a", Text("K"));
}

TEST_F(StringtableTest, KeyWithoutTextIsFoundEmptyWithoutWarning) {
  // The quoted field runs across a CRLF and turns doubled quotes into single ones.
  Add("global", "LANGUAGE,English\nKEY2\r\nKEY4,\"multi\r\nline, \"\"quoted\"\"\"\r\n");
  EXPECT_EQ("", LocalizeString("KEY2").Str());
  EXPECT_EQ("multi\r\nline, \"quoted\"", LocalizeString("KEY4").Str());
  EXPECT_TRUE(log.lines.empty());
  // Only a key that is missing logs a warning; a key with empty text is silent.
  EXPECT_EQ("", LocalizeString("KEY9").Str());
  EXPECT_EQ((std::vector<std::string>{"String KEY9 not found"}), log.lines);
  EXPECT_EQ(DiagLevel::Warning, log.levels.at(0));
}

TEST_F(StringtableTest, WithoutHeaderTheTableStaysEmpty) {
  // Without a LANGUAGE line the table is still registered, but it holds no keys.
  Add("global", "KEY1,a\nKEY2,b\n");
  ASSERT_EQ(1u, StringtableList().size());
  EXPECT_EQ(0, StringtableList()[0]->Count());
}

TEST_F(StringtableTest, KeysAreFoundInAnyCaseAndTheFirstTextWins) {
  Add("global", "LANGUAGE,English\nSetup_Str_X,first\nsetup_str_x,second\n");
  EXPECT_EQ("first", Text("SETUP_STR_X"));
  // The warning names the second spelling, whose text was dropped.
  EXPECT_EQ((std::vector<std::string>{"Item setup_str_x listed twice"}), log.lines);
  EXPECT_EQ(DiagLevel::Warning, log.levels.at(0));
}

TEST_F(StringtableTest, HigherPriorityWinsWhateverTheLoadingOrder) {
  // Both loading orders must give the same answer, so the order must come from the priority and
  // not from when a table was added.
  for (bool highFirst : {false, true}) {
    ClearStringtables();
    if (highFirst) Add("high", "LANGUAGE,English\nK,high\n", 2.0f);
    Add("low", "LANGUAGE,English\nK,low\nL,only low\n", 1.0f);
    if (!highFirst) Add("high", "LANGUAGE,English\nK,high\n", 2.0f);
    EXPECT_EQ("high", Text("K"));
    SharedString table;
    // FindLocalizedStringIn reports the table it found the key in, and empties that output when
    // the key is not found.
    EXPECT_EQ("only low", FindLocalizedStringIn("L", table).Str());
    EXPECT_EQ("low", table.Str());
    EXPECT_EQ("", FindLocalizedStringIn("M", table).Str());
    EXPECT_TRUE(table.Empty());
  }
}

TEST_F(StringtableTest, EqualPrioritiesKeepTheLoadingOrder) {
  Add("a", "LANGUAGE,English\nK,from a\n", 1.0f);
  Add("b", "LANGUAGE,English\nK,from b\n", 1.0f);
  Add("top", "LANGUAGE,English\n", 3.0f);
  Add("c", "LANGUAGE,English\n", 1.0f);
  Add("bottom", "LANGUAGE,English\n", 0.5f);
  std::vector<std::string> order;
  for (const auto& t : StringtableList()) order.push_back(t->GetName().Str());
  // Tables are kept in descending priority, and equal priorities stay in loading order, so "a"
  // answers before "b".
  EXPECT_EQ((std::vector<std::string>{"top", "a", "b", "c", "bottom"}), order);
  EXPECT_EQ("from a", Text("K"));

  // Table names match in any case, so "A" unloads "a"; an unknown name changes nothing.
  UnloadStringtable("A");
  EXPECT_EQ("from b", Text("K"));
  EXPECT_EQ(4u, StringtableList().size());
  UnloadStringtable("nothing");
  EXPECT_EQ(4u, StringtableList().size());
}

TEST_F(StringtableTest, ReloadingClearsOrAdds) {
  Add("global", "LANGUAGE,English\nOLD,old\nK,first\n");
  // The name matches "global" in any case, and with clear false the keys are merged: K keeps its
  // first text while NEW is added.
  Add("GLOBAL", "LANGUAGE,English\nK,second\nNEW,new\n", 0.0f, false);
  EXPECT_EQ("first", Text("K"));
  EXPECT_EQ("old", Text("OLD"));
  EXPECT_EQ("new", Text("NEW"));
  EXPECT_EQ(1u, StringtableList().size());

  // With clear true the old keys are dropped before the new text is read.
  Add("global", "LANGUAGE,English\nK,third\n", 0.0f, true);
  EXPECT_EQ("third", Text("K"));
  EXPECT_FALSE(Has("OLD"));
  EXPECT_FALSE(Has("NEW"));
}

TEST_F(StringtableTest, ReloadingWithAnotherPriorityIsReported) {
  Add("global", "LANGUAGE,English\nK,a\n", 1.0f);
  Add("global", "LANGUAGE,English\nL,b\n", 2.0f);
  // Reloading with another priority logs an assertion message. The table keeps its first priority,
  // 1.0, but still takes the new keys.
  EXPECT_EQ(
      (std::vector<std::string>{
          "Stringtable/stringtable(262) : Assertion failed 'table.GetPriority() == priority'"}),
      log.lines);
  EXPECT_EQ(1.0f, StringtableList().at(0)->GetPriority());
  EXPECT_EQ("b", Text("L"));
}

TEST_F(StringtableTest, ReferencesStartWithTheAtSign) {
  Add("global", "LANGUAGE,English\nSETUP_STR_X,text of x\n");
  // Only a leading '@' makes a text a key to look up; any other text, including an empty one,
  // comes back unchanged and without a warning.
  EXPECT_EQ("text of x", LocalizeReference("@SETUP_STR_X").Str());
  EXPECT_EQ("SETUP_STR_X", LocalizeReference("SETUP_STR_X").Str());
  EXPECT_EQ("", LocalizeReference("").Str());
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ("", LocalizeReference("@MISSING").Str());
  EXPECT_TRUE(log.Contains("String MISSING not found"));
}

TEST_F(StringtableTest, RegisteredStringsOutliveTheirTable) {
  // RegisterString looks only in the table named global, whatever its case; before that table
  // exists it returns -1 with an error.
  EXPECT_EQ(-1, RegisterString("K"));
  Add("other", "LANGUAGE,English\nK,other\n", 5.0f);
  Add("gLoBaL", "LANGUAGE,English\nK,text\nL,more\n");
  EXPECT_EQ(-1, RegisterString("NOPE"));
  // Ids count up from 0 in registration order. K gives "text" from global even though "other" has
  // a higher priority.
  EXPECT_EQ(0, RegisterString("k"));
  EXPECT_EQ(1, RegisterString("L"));
  UnloadStringtable("global");
  // Registered texts survive unloading their table, and an unknown id gives empty text with an
  // error.
  EXPECT_EQ("text", LocalizeStringId(0).Str());
  EXPECT_EQ("more", LocalizeStringId(1).Str());
  EXPECT_EQ("", LocalizeStringId(2).Str());
  EXPECT_EQ("", LocalizeStringId(-1).Str());
  EXPECT_EQ(
      (std::vector<std::string>{"Cannot register string K - global stringtable not found",
                                "Cannot register unknown string NOPE",
                                "String id 2 is not registered", "String id -1 is not registered"}),
      log.lines);
  EXPECT_EQ(DiagLevel::Error, log.levels.back());

  ClearStringtables();
  // Clearing the registry also drops the registered ids.
  EXPECT_EQ("", LocalizeStringId(0).Str());
  EXPECT_TRUE(StringtableList().empty());
}

TEST_F(StringtableTest, TextsStayValidAfterUnloading) {
  Add("global", "LANGUAGE,English\nK,kept\n");
  SharedString text = LocalizeString("K");
  UnloadStringtable("global");
  // The handle keeps its text after its table is unloaded.
  EXPECT_EQ("kept", text.Str());
  EXPECT_FALSE(Has("K"));
}

TEST_F(StringtableTest, LocalizedFormatFillsStringArguments) {
  Add("global", "LANGUAGE,English\nFMT,Copy %s to %s (100%%)\nNAME,game\n");
  LocalizedFormat format;
  // Each Add takes a text and a flag: 1 looks the text up as a key and 0 uses it as it stands. The
  // first entry is the format and the rest fill its %s conversions in order.
  format.Add("FMT", 1).Add("NAME", 1).Add("C:\\dir", 0);
  EXPECT_EQ("Copy game to C:\\dir (100%)", format.Format().Str());

  struct Case {
    const char* format;
    const char* result;
  } cases[] = {
      {"[%5s|%-4s|%.2s]", "[    a|b   |cd]"},
      {"%d %x %n", "%d %x %n"},
      {"%s %s %s %s %s", "a b cdef  "},
      {"end %", "end %"},
      {"%99999s", "%99999s"},
  };
  for (const Case& c : cases) {
    LocalizedFormat f;
    f.Add(c.format, 0).Add("a", 0).Add("b", 0).Add("cdef", 0);
    EXPECT_EQ(c.result, f.Format().Str()) << c.format;
  }

  LocalizedFormat longFormat;
  longFormat.Add(std::string(2000, 'z').c_str(), 0);
  // The result is cut to 1,023 characters without a warning.
  EXPECT_EQ(std::string(1023, 'z'), longFormat.Format().Str());
  EXPECT_TRUE(log.lines.empty());

  // A format with no entries logs an error and gives empty text.
  EXPECT_EQ("", LocalizedFormat().Format().Str());
  EXPECT_EQ(
      (std::vector<std::string>{"Stringtable/stringtable(490) : No localization format string"}),
      log.lines);
}

// ------------------------------------------------------ loading from files

std::string Utf16Le(const std::u16string& text) {
  // Writes the FF FE byte-order mark, then each 16-bit unit low byte first.
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

TEST_F(StringtableTest, LoadsAPreprocessedUtf16File) {
  TempDir dir;
  // The file is UTF-16 with a comment line and a #define, so the preprocessor must run: GAME is
  // replaced inside the texts, and the non-ASCII character comes out as UTF-8.
  std::string path = dir.Write(
      "setup.csv", Utf16Le(u"// shipped table\r\n#define GAME Racer\r\nLANGUAGE,English,German\r\n"
                           u"SETUP_STR_APP_NAME,GAME Setup,GAME Installation\r\n"
                           u"SETUP_STR_URL,\"http://example.com/\u00fcber\",x\r\n"));
  SetStringtableLanguage("German");
  // Reloading with clear true and another language switches the column that is read.
  EXPECT_TRUE(LoadStringtable("global", path.c_str(), 0.0f, true));
  EXPECT_EQ("Racer Installation", Text("setup_str_app_name"));
  EXPECT_EQ("x", Text("SETUP_STR_URL"));
  SetStringtableLanguage("English");
  EXPECT_TRUE(LoadStringtable("global", path.c_str(), 0.0f, true));
  EXPECT_EQ(
      "http://example.com/\xC3\xBC"
      "ber",
      Text("SETUP_STR_URL"));
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(StringtableTest, MissingFileIsSilentAndFailedPreprocessingChangesNothing) {
  TempDir dir;
  // A missing file returns false without any log line or table.
  EXPECT_FALSE(LoadStringtable("global", dir.File("none.csv").c_str(), 0.0f, true));
  EXPECT_TRUE(StringtableList().empty());
  EXPECT_TRUE(log.lines.empty());

  std::string good = dir.Write("good.csv", "LANGUAGE,English\nK,v\n");
  ASSERT_TRUE(LoadStringtable("global", good.c_str(), 0.0f, true));
  std::string bad = dir.Write("bad.csv", "LANGUAGE,English\nK,w\n#bogus\n");
  // The preprocessor error logs two lines and leaves the loaded table as it was, so K still reads
  // "v".
  EXPECT_FALSE(LoadStringtable("global", bad.c_str(), 0.0f, true));
  EXPECT_EQ((std::vector<std::string>{"Preprocessor failed on file " + bad + " - error 7.",
                                      "Stringtable " + bad + ": preprocessor error"}),
            log.lines);
  EXPECT_EQ(DiagLevel::Error, log.levels.at(1));
  EXPECT_EQ("v", Text("K"));
  // A failed load under a new name registers no table.
  EXPECT_FALSE(LoadStringtable("fresh", bad.c_str(), 0.0f, true));
  EXPECT_EQ(1u, StringtableList().size());
}

TEST_F(StringtableTest, LoadsFromABankThroughTheHook) {
  MemoryEntries bank;
  bank.files["t.csv"] = "#define V banked\nLANGUAGE,English\nK,V\n";
  // Bank entries are preprocessed as well, so the value V becomes "banked"; a missing entry
  // returns false and adds no table.
  EXPECT_TRUE(LoadStringtableFromBank("b", bank, "t.csv", 1.0f, false));
  EXPECT_EQ("banked", Text("K"));
  EXPECT_FALSE(LoadStringtableFromBank("c", bank, "missing.csv", 1.0f, false));
  EXPECT_EQ(1u, StringtableList().size());
}

}  // namespace
