/*
 * These tests cover the install log's text format. Write joins a title and entries into CRLF-ended
 * lines. Read parses such bytes back into a title, typed entries with their line numbers, and a
 * list of problems. WriteInPieces streams the same bytes through a callback that can stop it.
 * SplitEntry splits one entry the way the undo reads it. Tables of malformed logs check which
 * lines Read drops and which single problem it reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Package/InstallLogFormat.h"

namespace {

// Renders each parsed entry as "type:argument" so a log compares against plain strings.
std::vector<std::string> Texts(const InstallLogFormat::Log& log) {
  std::vector<std::string> texts;
  for (const auto& entry : log.entries)
    texts.push_back(std::string(1, entry.type) + ":" + entry.argument);
  return texts;
}

}  // namespace

TEST(InstallLogFormat, WrittenLogReadsBackWithTitleAndEntriesInOrder) {
  // The empty entry leaves no blank line in the bytes checked below.
  const std::string bytes =
      InstallLogFormat::Write("Vantor", {"D:C:\\Games", "", "F:C:\\Games\\a.pak", "k:Software\\V"});
  EXPECT_EQ(bytes, "Vantor\r\nD:C:\\Games\r\nF:C:\\Games\\a.pak\r\nk:Software\\V\r\n");
  const auto log = InstallLogFormat::Read(bytes);
  EXPECT_EQ(log.title, "Vantor");
  // The entry written with a lower-case "k" reads back as "K", so Read upper-cases the type.
  EXPECT_EQ(Texts(log),
            (std::vector<std::string>{"D:C:\\Games", "F:C:\\Games\\a.pak", "K:Software\\V"}));
  EXPECT_EQ(log.entries[1].line, 3u);
  EXPECT_TRUE(log.problems.empty());
}

// A log of thousands of files is written in pieces, never held whole: the
// pieces add up to the same bytes, none much larger than 64 KiB unless one
// entry is, and a failed write stops the writing.
TEST(InstallLogFormat, ALongLogIsWrittenInPiecesOfTheSameBytes) {
  // The 5000 lines of 47 characters plus their digits, with CRLF, come to about 264,000 bytes. The
  // long entry and the rest bring the total to about 364,000 bytes, enough for more than five
  // pieces.
  std::vector<std::string> entries;
  for (int i = 0; i < 5000; ++i)
    entries.push_back("F:C:\\Games\\Vantor\\Data\\a_file_with_a_long_name_" + std::to_string(i));
  entries.push_back("");
  // "F:" plus 100,000 characters is a 100,002-character line, 100,004 bytes with CRLF, which
  // bounds the largest piece checked below.
  entries.push_back("F:" + std::string(100000, 'x'));  // one entry larger than a piece
  entries.push_back("D:C:\\Games\\Vantor");
  std::string joined;
  size_t pieces = 0, largest = 0;
  // The callback appends each piece and returns true to ask for the next.
  ASSERT_TRUE(InstallLogFormat::WriteInPieces("Vantor", entries, [&](const std::string& piece) {
    joined += piece;
    ++pieces;
    largest = std::max(largest, piece.size());
    return true;
  }));
  // Pieces joined in order must equal Write's output byte for byte, so no split may drop or repeat
  // a byte.
  EXPECT_EQ(joined, InstallLogFormat::Write("Vantor", entries));
  EXPECT_GT(pieces, 5u);
  EXPECT_LE(largest, 100002u + 2);

  size_t calls = 0;
  // A callback returning false on its first call makes WriteInPieces stop after that one call and
  // return false.
  EXPECT_FALSE(InstallLogFormat::WriteInPieces("Vantor", entries, [&](const std::string&) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1u);
}

TEST(InstallLogFormat, LinesThatAreNoEntryAreToldAndNotTaken) {
  // A Read case: raw bytes, the entries expected to survive, and a substring of the single problem
  // expected.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> taken;
    const char* problem;  // part of the one problem told; null for none
  };
  // The argument "C:\Games\" plus kMaxArgument characters is nine characters over the limit, so
  // Read refuses the line.
  const std::string longPath = "F:C:\\Games\\" + std::string(InstallLogFormat::kMaxArgument, 'x');
  // The zero-byte case passes its length, 13, explicitly so the embedded '\0' stays inside the
  // string. In "no colon" the bad line is dropped but the next one is still read. A final line
  // without CRLF counts as cut short.
  const Case cases[] = {
      {"cut short", "T\r\nF:C:\\a.pak\r\nF:C:\\Games\\Lev", {"F:C:\\a.pak"}, "cut short"},
      {"no colon", "T\r\nFC:\\a.pak\r\nF:C:\\b\r\n", {"F:C:\\b"}, "not an entry"},
      {"type only", "T\r\nF:\r\n", {}, "not an entry"},
      {"unknown type", "T\r\nZ:C:\\a\r\n", {}, "unknown entry type"},
      {"too long", "T\r\n" + longPath + "\r\n", {}, "longer than any"},
      {"lone line feed inside", "T\r\nF:C:\\a\nF:C:\\Windows\\x\r\n", {}, "control character"},
      {"zero byte inside", std::string("T\r\nF:C:\\a\0b\r\n", 13), {}, "control character"},
      {"empty lines skipped", "T\r\n\r\n\r\nG:{x}:C:\\a.dll\r\n", {"G:{x}:C:\\a.dll"}, nullptr},
      {"a value", "T\r\nV:Software\\Run\\\\Vantor\r\n", {"V:Software\\Run\\\\Vantor"}, nullptr},
      {"empty file", "", {}, "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto log = InstallLogFormat::Read(c.bytes);
    EXPECT_EQ(Texts(log), c.taken);
    if (c.problem) {
      ASSERT_EQ(log.problems.size(), 1u);
      EXPECT_NE(log.problems[0].find(c.problem), std::string::npos) << log.problems[0];
    } else {
      EXPECT_TRUE(log.problems.empty());
    }
  }
}

// SplitEntry needs a one-character type, a colon and a non-empty argument, and it upper-cases the
// type. Unlike Read, which refuses an over-long line, it cuts an argument of 1200 characters to
// kMaxArgument.
TEST(InstallLogFormat, SplitEntryAsTheUndoReadsIt) {
  char type = 0;
  std::string argument;
  EXPECT_FALSE(InstallLogFormat::SplitEntry("F:", type, argument));
  EXPECT_FALSE(InstallLogFormat::SplitEntry("FF:x", type, argument));
  ASSERT_TRUE(InstallLogFormat::SplitEntry("d:C:\\Games", type, argument));
  EXPECT_EQ(type, 'D');
  EXPECT_EQ(argument, "C:\\Games");
  ASSERT_TRUE(InstallLogFormat::SplitEntry("F:" + std::string(1200, 'a'), type, argument));
  EXPECT_EQ(argument.size(), InstallLogFormat::kMaxArgument);
}
