// Telling UTF-8 from an older program's code page, and reading the latter.
#include <gtest/gtest.h>

#include "Strings/TextUtil.h"

namespace {

TEST(CodePage, WellFormedUtf8IsToldFromOtherBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"ASCII", "C:\\Games\\Vantor\\a.pak", true},
      {"empty", "", true},
      {"German", "Lies mich f\xC3\xBCr Spieler", true},
      {"Russian", "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0", true},
      {"four bytes", "\xF0\x9F\x8E\xAE", true},
      {"Windows-1252 u umlaut", "Lies mich f\xFCr Spieler", false},
      {"Windows-1252 sharp s at the end", "Gr\xF6\xDF", false},
      {"cut short", "f\xC3", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"continuation alone", "\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.utf8) << c.name;
}

TEST(CodePage, Windows1252BecomesUtf8) {
  EXPECT_EQ(Windows1252ToUtf8("Lies mich f\xFCr Spieler"), "Lies mich f\xC3\xBCr Spieler");
  EXPECT_EQ(Windows1252ToUtf8("Gr\xF6\xDF"
                              "e"),
            "Gr\xC3\xB6\xC3\x9F"
            "e");
  // The bytes where the code page differs from Latin-1, and one it leaves out.
  EXPECT_EQ(Windows1252ToUtf8("\x80\x8A\x9F"), "\xE2\x82\xAC\xC5\xA0\xC5\xB8");
  EXPECT_EQ(Windows1252ToUtf8("\x81"), "\xEF\xBF\xBD");
  EXPECT_EQ(Windows1252ToUtf8("C:\\Games\r\n"), "C:\\Games\r\n");
  EXPECT_TRUE(IsValidUtf8(Windows1252ToUtf8(std::string("\x80\xFF\xA0\x9D", 4))));
}

}  // namespace
