/*
 * Checks SharedString, a handle to a counted text block, and FormatSize. An empty text has no
 * block and a use count of 0. Copies share one block and raise its count, and a write through
 * MutableText or Reserve first gives a shared handle a block of its own. Concat and Format build
 * new handles, and Format keeps at most 1023 characters.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Strings/SharedString.h"

namespace {

// Every way of spelling an empty text ends with no block, including a length of 4 whose first byte
// is NUL.
TEST(SharedString, EmptyTextsHaveNoBlock) {
  const SharedString cases[] = {SharedString(),
                                SharedString(""),
                                SharedString(nullptr),
                                SharedString("abc", 0),
                                SharedString(std::string()),
                                SharedString("\0abc", 4)};
  for (const SharedString& s : cases) {
    EXPECT_EQ(nullptr, s.BlockId());
    EXPECT_STREQ("", s.Text());
    EXPECT_EQ(0, s.Length());
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(0, s.UseCount());
  }
}

TEST(SharedString, FromTextWithLengthTakesOnlyThatMany) {
  SharedString s("abcdef", 3);
  EXPECT_STREQ("abc", s.Text());
  EXPECT_EQ(3, s.Length());
  // The capacity counts the terminating NUL: 3 characters plus 1 make 4.
  EXPECT_EQ(4, s.Capacity());
}

TEST(SharedString, CopiesShareOneBlockAndCountIt) {
  SharedString a("abc");
  EXPECT_EQ(1, a.UseCount());
  {
    SharedString b = a;
    SharedString c;
    c = b;
    EXPECT_EQ(a.BlockId(), b.BlockId());
    EXPECT_EQ(a.BlockId(), c.BlockId());
    // a, b and c each count once, so the count is 3 and drops back to 1 when b and c leave the
    // scope.
    EXPECT_EQ(3, a.UseCount());
  }
  EXPECT_EQ(1, a.UseCount());

  SharedString& self = a;
  // Assigning a handle to itself must not change the count or release the block.
  a = self;
  EXPECT_EQ(1, a.UseCount());
  EXPECT_STREQ("abc", a.Text());

  // Moving hands the block over without changing its count and leaves the source with no block.
  SharedString moved = std::move(a);
  EXPECT_EQ(nullptr, a.BlockId());  // NOLINT: the moved-from handle is empty by design
  EXPECT_EQ(1, moved.UseCount());
  EXPECT_STREQ("abc", moved.Text());
}

TEST(SharedString, WritingCopiesASharedBlockFirst) {
  SharedString a("abc");
  SharedString b = a;
  // b shares a's block, so MutableText first gives b a copy; a keeps "abc" and each block ends
  // with a count of 1.
  char* text = b.MutableText();
  ASSERT_NE(nullptr, text);
  text[0] = 'X';
  EXPECT_STREQ("abc", a.Text());
  EXPECT_STREQ("Xbc", b.Text());
  EXPECT_NE(a.BlockId(), b.BlockId());
  EXPECT_EQ(1, a.UseCount());
  EXPECT_EQ(1, b.UseCount());

  // A block of its own is written in place.
  const void* own = b.BlockId();
  b.MutableText()[1] = 'Y';
  EXPECT_EQ(own, b.BlockId());
  EXPECT_STREQ("XYc", b.Text());

  SharedString none;
  // A handle with no block has nothing to write into, so MutableText returns null.
  EXPECT_EQ(nullptr, none.MutableText());
}

TEST(SharedString, MakeUniqueKeepsTextAndCapacity) {
  SharedString a;
  // Reserve(10) makes room for 10 characters plus the NUL, and the handle's text is whatever is
  // written there.
  std::strcpy(a.Reserve(10), "hi");
  SharedString b = a;
  b.MakeUnique();
  EXPECT_NE(a.BlockId(), b.BlockId());
  EXPECT_STREQ("hi", b.Text());
  // MakeUnique copies the capacity as well as the text, so b reports 11 even though it holds only
  // "hi".
  EXPECT_EQ(11, b.Capacity());
  EXPECT_EQ(1, a.UseCount());
}

TEST(SharedString, ReserveGivesAFreshBlockAndLeavesOtherHandlesAlone) {
  SharedString a("old text");
  SharedString b = a;
  // Reserve drops b's share of a's block and gives b a new empty block of capacity 6; a keeps its
  // text and its count falls to 1.
  char* text = b.Reserve(5);
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(6, b.Capacity());
  EXPECT_STREQ("", b.Text());
  EXPECT_EQ(0, b.Length());
  std::strcpy(text, "12345");
  EXPECT_STREQ("12345", b.Text());
  EXPECT_STREQ("old text", a.Text());
  EXPECT_EQ(1, a.UseCount());
}

TEST(SharedString, Concat) {
  EXPECT_STREQ("abcd", SharedString::Concat("ab", "cd").Text());
  // An empty result has no block, whatever the inputs were.
  EXPECT_EQ(nullptr, SharedString::Concat("", "").BlockId());
  EXPECT_EQ(nullptr, SharedString::Concat(SharedString(), SharedString()).BlockId());

  SharedString x("x");
  SharedString joined = SharedString::Concat(SharedString(), x);
  EXPECT_STREQ("x", joined.Text());
  EXPECT_NE(x.BlockId(), joined.BlockId());  // always a new block
  EXPECT_STREQ("x", SharedString::Concat(x, "").Text());
}

TEST(SharedString, FormatKeepsAtMost1023Characters) {
  std::string long_text(2000, 'a');
  for (int i = 0; i < 2000; ++i) long_text[i] = static_cast<char>('a' + i % 26);
  SharedString s = SharedString::Format("%s", long_text.c_str());
  // The 2,000-character argument is cut to its first 1,023 characters.
  EXPECT_EQ(1023, s.Length());
  EXPECT_EQ(long_text.substr(0, 1023), s.Str());

  EXPECT_STREQ("a-5-ff", SharedString::Format("%s-%d-%x", "a", 5, 255).Text());
  EXPECT_EQ(nullptr, SharedString::Format("%s", "").BlockId());
}

TEST(SharedString, FromInt) {
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {
      {0, "0"}, {-1, "-1"}, {42, "42"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const Case& c : cases)
    EXPECT_STREQ(c.text, SharedString::FromInt(c.value).Text()) << c.value;
}

TEST(SharedString, Comparisons) {
  SharedString a("Name");
  EXPECT_TRUE(a == SharedString("Name"));
  EXPECT_TRUE(a != SharedString("name"));
  EXPECT_TRUE(a == "Name");
  EXPECT_TRUE(a != "Nam");
  EXPECT_TRUE(SharedString() == "");
  EXPECT_TRUE(SharedString() == SharedString(""));
  EXPECT_TRUE(a.EqualsNoCase("nAME"));
  EXPECT_FALSE(a.EqualsNoCase("names"));
  EXPECT_FALSE(a.EqualsNoCase("Nam"));
  // Only ASCII letters fold: "[" is not "{".
  EXPECT_FALSE(SharedString("a[").EqualsNoCase("A{"));
  // An empty handle compares equal to a null pointer.
  EXPECT_TRUE(SharedString().EqualsNoCase(nullptr));
}

TEST(FormatSize, EveryBoundaryOfTheTable) {
  struct Case {
    uint32_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 KB"},  // 0.9765625
      {9727, "9.5 KB"},
      {9728, "10 KB"},
      {1023487, "999 KB"},
      {1023488, "1.0 MB"},
      {0x97FFFF, "9.5 MB"},
      {0x980000, "10 MB"},
      {0x3E77FFFF, "999 MB"},
      {0x3E780000, "1.0 GB"},
      {0xFFFFFFFF, "4.0 GB"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.text, FormatSize(c.bytes).Text()) << c.bytes;
}

}  // namespace
