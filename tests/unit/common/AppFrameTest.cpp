/*
 * Checks the diagnostic frame. Located errors and failed assertions come out as "file(line) :
 * text", printf-style messages are formatted before they reach the sink, and each line carries its
 * level. It also checks that a raw sink receives at most 511 characters plus a line feed, and that
 * CapturingAppFrame installs itself and restores the previous sink when it ends. LastDiagnostic
 * must keep only the latest warning or error.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/AppFrame.h"

TEST(AppFrame, FormsOfInternalErrorsAndAssertions) {
  CapturingAppFrame capture;
  GAppFrame()->ErrorAt("QStream/qstream", 68, "LSError");
  GAppFrame()->AssertionFailed("Stringtable/stringtable", 262, "table.GetPriority() == priority");
  GAppFrame()->LogF("setup%02d.bin start=%u size=%u", 1, 70647808u, 830765486u);
  ASSERT_EQ(capture.lines.size(), 3u);
  EXPECT_EQ(capture.lines[0], "QStream/qstream(68) : LSError");
  EXPECT_EQ(capture.lines[1],
            "Stringtable/stringtable(262) : Assertion failed 'table.GetPriority() == priority'");
  EXPECT_EQ(capture.lines[2], "setup01.bin start=70647808 size=830765486");
  EXPECT_EQ(capture.levels[0], DiagLevel::Error);
  EXPECT_EQ(capture.levels[2], DiagLevel::Log);
}

TEST(AppFrame, LineIsCutAt511CharactersAndEndsWithLineFeed) {
  struct Raw : AppFrameFunctions {
    std::string last;
    void Emit(DiagLevel, const char* line) override { last = line; }
  } raw;
  AppFrameFunctions* previous = SetAppFrame(&raw);
  std::string longText(2000, 'x');
  GAppFrame()->WarningF("%s", longText.c_str());
  SetAppFrame(previous);
  // The 2000 characters are cut to 511, and the line feed is added after them, giving 512.
  ASSERT_EQ(raw.last.size(), 512u);
  EXPECT_EQ(raw.last.back(), '\n');
  EXPECT_EQ(raw.last.substr(0, 511), std::string(511, 'x'));
}

TEST(AppFrame, CapturingSinkRestoresThePreviousOne) {
  AppFrameFunctions* before = GAppFrame();
  {
    CapturingAppFrame capture;
    EXPECT_EQ(GAppFrame(), &capture);
  }
  EXPECT_EQ(GAppFrame(), before);
}

TEST(AppFrame, LastDiagnosticKeepsTheLastWarningOrErrorOnly) {
  LastDiagnostic last;
  GAppFrame()->ErrorF("Cannot open file '%s'", "a.bin");
  GAppFrame()->LogF("Load bank %s", "a.bin");
  EXPECT_EQ(last.Take(), "Cannot open file 'a.bin'");
  EXPECT_EQ(last.Take(), "");
}
