/*
 * Checks Utf16ToUtf8 by itself, fed whole or in small pieces, and then what the preprocessor hook
 * makes of a file based on its leading byte-order mark. UTF-16 in either byte order becomes UTF-8,
 * a UTF-8 mark is dropped, and any other bytes pass through unchanged. Utf16 builds input bytes,
 * Convert drives the converter, and PreprocessBytes writes a temporary file for the real hook.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/AppFrame.h"
#include "PreprocC/PreprocessorFunctions.h"
#include "PreprocC/TextDecoding.h"
#include "support/TempDir.h"

namespace {

// Splits each unit into its low and high byte and writes them in the order bigEndian asks for.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes;
  for (char16_t u : text) {
    char lo = static_cast<char>(u & 0xFF);
    char hi = static_cast<char>(u >> 8);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

std::string Convert(const std::string& bytes, bool bigEndian, size_t piece) {
  QOStrStream out;
  Utf16ToUtf8 converter(bigEndian);
  // The last piece may be shorter; Finish then flushes what a piece boundary left pending.
  for (size_t i = 0; i < bytes.size(); i += piece)
    converter.Feed(reinterpret_cast<const unsigned char*>(bytes.data()) + i,
                   std::min(piece, bytes.size() - i), out);
  converter.Finish(out);
  return std::string(out.Data(), out.Length());
}

// What the preprocessor hook makes of a file with these bytes.
std::string PreprocessBytes(const std::string& bytes) {
  TempDir dir;
  std::string path = dir.Write("table.csv", bytes);
  QOStrStream out;
  CPreprocessorFunctions hook;
  EXPECT_TRUE(hook.PreprocessFile(out, path.c_str(), 0));
  return std::string(out.Data(), out.Length());
}

TEST(Utf16ToUtf8, EncodesLikeTheSystemConversion) {
  struct Case {
    std::u16string units;
    std::string utf8;
  } cases[] = {
      {u"A,b\n", "A,b\n"},
      {u"\u00e9", "\xC3\xA9"},
      {u"\u20ac", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {std::u16string(1, u'\0'), std::string(1, '\0')},
      // Surrogates without their partner become U+FFFD.
      {std::u16string{0xD83D}, "\xEF\xBF\xBD"},
      {std::u16string{0xDE00, u'x'}, "\xEF\xBF\xBDx"},
      {std::u16string{0xD83D, u'x'}, "\xEF\xBF\xBDx"},
      {std::u16string{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    for (bool bigEndian : {false, true}) {
      std::string bytes = Utf16(c.units, bigEndian);
      // Whole, and one byte at a time: pieces never change the result.
      EXPECT_EQ(c.utf8, Convert(bytes, bigEndian, bytes.size() + 1));
      EXPECT_EQ(c.utf8, Convert(bytes, bigEndian, 1));
    }
  }
}

// Pieces of 2 give "a" and a zero byte, one unit that becomes "a", then a lone "b" that Finish
// drops.
TEST(Utf16ToUtf8, DropsAnOddLastByte) { EXPECT_EQ("a", Convert(std::string("a\0b", 3), false, 2)); }

TEST(TextDecoding, LittleEndianFileBecomesUtf8AcrossBlockBoundaries) {
  // The surrogate pair straddles the first 4096-byte block after the mark.
  std::u16string text(2047, u'x');
  // 2047 units fill 4094 bytes, so after the 2-byte mark the high surrogate ends at byte 4096 and
  // the low one starts the next block.
  text += u"\U0001F600";
  text += u"\u00e9\n";
  std::string expected(2047, 'x');
  expected += "\xF0\x9F\x98\x80\xC3\xA9\n";
  EXPECT_EQ(expected, PreprocessBytes("\xFF\xFE" + Utf16(text, false)));
}

TEST(TextDecoding, BigEndianFileIsConvertedAsBigEndian) {
  CapturingAppFrame log;
  EXPECT_EQ("K,\xE2\x82\xAC\n", PreprocessBytes("\xFE\xFF" + Utf16(u"K,\u20ac\n", true)));
  // A big-endian file is converted without any log line.
  EXPECT_TRUE(log.lines.empty());
}

TEST(TextDecoding, Utf8MarkIsDroppedAndOtherBytesPassUnchanged) {
  EXPECT_EQ("a,\xC3\xA9\n", PreprocessBytes("\xEF\xBB\xBF"
                                            "a,\xC3\xA9\n"));
  // Not a full mark, short files, and 8-bit text come out byte for byte.
  for (std::string bytes : {std::string("\xEF\xBB"
                                        "x"),
                            std::string("\xEF\xBB"), std::string("a"), std::string(""),
                            std::string("\xFF"
                                        "a\xE9\n")})
    EXPECT_EQ(bytes, PreprocessBytes(bytes));
}

}  // namespace
