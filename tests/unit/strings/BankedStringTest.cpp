/*
 * Checks interned shared strings. BankedString and BankedStringNoCase enter their text into one
 * process-wide RStringBank per kind, so equal texts share a block whose use count includes the
 * bank's own reference. Releasing the last handle through the bank removes the block, while a
 * plain SharedString copy can keep it alive. The RStringBank tests use banks of their own to check
 * bucket storage, growth, reports on destruction and zero-byte handling.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/AppFrame.h"
#include "Strings/SharedString.h"

namespace {

// These give the process-wide bank of each kind, which other tests in the same process may also
// fill.
RStringBank& ExactBank() { return *BankedString::Bank(); }
RStringBank& NoCaseBank() { return *BankedStringNoCase::Bank(); }

TEST(BankedString, ExactKindSharesEqualTextsOnly) {
  BankedString a("abc");
  BankedString b("abc");
  EXPECT_EQ(a.BlockId(), b.BlockId());
  EXPECT_EQ(3, a.UseCount());  // two handles and the bank
  EXPECT_TRUE(a == b);

  // In the exact kind a different case is a separate block, so its count is 2: one handle and the
  // bank.
  BankedString upper("ABC");
  EXPECT_NE(a.BlockId(), upper.BlockId());
  EXPECT_EQ(2, upper.UseCount());
  EXPECT_FALSE(a == upper);
  EXPECT_TRUE(a == "abc");
  EXPECT_FALSE(a == "ABC");
}

TEST(BankedString, CaseFreeKindKeepsTheTextEnteredFirst) {
  {
    // Both handles share the block holding the spelling entered first, "abc", with a count of 3.
    BankedStringNoCase lower("abc");
    BankedStringNoCase upper("ABC");
    EXPECT_EQ(lower.BlockId(), upper.BlockId());
    EXPECT_STREQ("abc", upper.Text());
    EXPECT_EQ(3, lower.UseCount());
    EXPECT_TRUE(lower == upper);
    EXPECT_TRUE(upper == "aBc");
  }
  // Once released, the next text entered decides.
  BankedStringNoCase upper("ABC");
  EXPECT_STREQ("ABC", upper.Text());
}

TEST(BankedString, KindsUseSeparateBanks) {
  // The same text gets a block in each bank. Converting the case-free handle finds the exact
  // bank's existing block.
  BankedString exact("Separate");
  BankedStringNoCase noCase("Separate");
  EXPECT_NE(exact.BlockId(), noCase.BlockId());
  EXPECT_TRUE(ExactBank().Contains("Separate"));
  EXPECT_FALSE(ExactBank().Contains("separate"));
  EXPECT_TRUE(NoCaseBank().Contains("separate"));
  // Converting between kinds interns the text in the other bank.
  EXPECT_EQ(exact.BlockId(), BankedString(noCase).BlockId());
}

TEST(BankedString, ReleasingTheLastHandleRemovesTheBlockFromTheBank) {
  int before = ExactBank().Count();
  {
    BankedString a("transient");
    // The copy shares the block, so one bank entry holds a count of 3.
    BankedString b = a;
    EXPECT_EQ(before + 1, ExactBank().Count());
    EXPECT_EQ(3, a.UseCount());
  }
  EXPECT_FALSE(ExactBank().Contains("transient"));
  EXPECT_EQ(before, ExactBank().Count());

  BankedString again("transient");
  EXPECT_EQ(2, again.UseCount());
  EXPECT_TRUE(ExactBank().Contains("transient"));
}

TEST(BankedString, AssignmentReleasesTheOldText) {
  BankedString a("first text");
  BankedString b("second text");
  // The old text's only handle is released, so the bank drops it. b's block now counts a, b and
  // the bank.
  a = b;
  EXPECT_FALSE(ExactBank().Contains("first text"));
  EXPECT_EQ(3, b.UseCount());

  BankedString c("third text");
  // a gives up b's block, taking b's count back to 2, and the moved-from c becomes empty.
  a = std::move(c);
  EXPECT_EQ(2, b.UseCount());
  EXPECT_STREQ("third text", a.Text());
  EXPECT_EQ(nullptr, c.BlockId());  // NOLINT: moved-from handle is empty by design
  // Self-assignment leaves the count unchanged.
  a = a;
  EXPECT_EQ(2, a.UseCount());
}

TEST(BankedString, PlainCopyKeepsTheBlockInTheBank) {
  SharedString plain;
  const void* block;
  {
    BankedString banked("kept by a plain handle");
    // The plain copy raises the count to 3. On release the banked handle sees 3 and leaves the
    // block in the bank.
    plain = banked;
    block = banked.BlockId();
    EXPECT_EQ(3, banked.UseCount());
  }
  // The banked handle saw count 3, so the block stayed; the plain one releases without the bank.
  EXPECT_EQ(2, plain.UseCount());
  // A plain release bypasses the bank, so the block stays entered with only the bank's reference.
  // A new BankedString then finds the same block at count 2.
  plain = SharedString();
  EXPECT_TRUE(ExactBank().Contains("kept by a plain handle"));

  BankedString found("kept by a plain handle");
  EXPECT_EQ(block, found.BlockId());
  EXPECT_EQ(2, found.UseCount());
}

TEST(BankedString, EmptyTextTouchesNoBank) {
  int exact = ExactBank().Count();
  int noCase = NoCaseBank().Count();
  // Empty text, a length of 0 and nullptr all give a null block and leave both banks' counts
  // unchanged. EmptyString is null too and compares equal to them.
  BankedString a("");
  BankedString b("abc", 0);
  BankedStringNoCase c(nullptr);
  EXPECT_EQ(nullptr, a.BlockId());
  EXPECT_EQ(nullptr, b.BlockId());
  EXPECT_EQ(nullptr, c.BlockId());
  EXPECT_EQ(exact, ExactBank().Count());
  EXPECT_EQ(noCase, NoCaseBank().Count());
  EXPECT_EQ(nullptr, BankedString::EmptyString().BlockId());
  EXPECT_EQ(nullptr, BankedStringNoCase::EmptyString().BlockId());
  EXPECT_TRUE(a == BankedString::EmptyString());
}

TEST(RStringBank, EmptiedBankFreesItsBuckets) {
  // A bank of its own: the process-wide banks may hold texts of other tests
  // (all suites share one process in the Windows run).
  RStringBank bank(NameCase::NoCase);
  // Bucket storage is made on the first Enter and freed when a Release empties the bank. The next
  // Enter makes it again.
  EXPECT_FALSE(bank.HasBucketStorage());
  SharedString only = bank.Enter("only one");
  EXPECT_TRUE(bank.HasBucketStorage());
  bank.Release(only);
  EXPECT_EQ(0, bank.Count());
  EXPECT_FALSE(bank.HasBucketStorage());
  SharedString again = bank.Enter("back again");
  EXPECT_TRUE(bank.Contains("BACK AGAIN"));
  bank.Release(again);
}

// 15 buckets hold up to 240 blocks, 16 per bucket, and the 241st block grows the bank to 31.
// Re-entering "7" adds no block, and every earlier text still finds its block after the growth.
TEST(RStringBank, GrowsFrom15To31AtThe241stBlock) {
  RStringBank bank(NameCase::Exact);
  EXPECT_EQ(15, bank.BucketCount());
  std::vector<SharedString> held;
  for (int i = 0; i < 240; ++i) held.push_back(bank.Enter(std::to_string(i).c_str()));
  EXPECT_EQ(240, bank.Count());
  EXPECT_EQ(15, bank.BucketCount());
  held.push_back(bank.Enter("240"));
  EXPECT_EQ(31, bank.BucketCount());
  // Entering a text already held does not count as an addition.
  held.push_back(bank.Enter("7"));
  EXPECT_EQ(241, bank.Count());
  for (int i = 0; i < 240; ++i)
    EXPECT_EQ(held[i].BlockId(), bank.Enter(std::to_string(i).c_str()).BlockId());
  // "7" is in held twice, so it is released twice, leaving the count at 0.
  for (SharedString& s : held) bank.Release(s);
  EXPECT_EQ(0, bank.Count());
}

// The destructor logs a header, then one error for each block that is held beyond the bank's
// reference. "Held" is reported at count 2. "dropped", left at count 1 by its plain release, is
// not reported. sink.Clear keeps only the lines written at destruction. The held block outlives
// the bank with count 1.
TEST(RStringBank, DestructionReportsBlocksStillHeldAndLeavesThemAlive) {
  CapturingAppFrame sink;
  SharedString held;
  {
    RStringBank bank(NameCase::NoCase);
    held = bank.Enter("Held");
    SharedString dropped = bank.Enter("dropped");
    dropped = SharedString();  // a plain release: the bank keeps it with count 1
    ASSERT_TRUE(bank.Contains("DROPPED"));
    sink.Clear();
  }
  ASSERT_EQ(2u, sink.lines.size());
  EXPECT_EQ("RStringBank destruct", sink.lines[0]);
  EXPECT_EQ("Error: String Held late release (2)", sink.lines[1]);
  EXPECT_STREQ("Held", held.Text());
  EXPECT_EQ(1, held.UseCount());
}

TEST(RStringBank, EnterStopsAtAZeroByte) {
  RStringBank bank(NameCase::Exact);
  // The length is cut at the zero byte, so "ab\0cd" enters "ab" and later matches a plain "ab". A
  // text that starts with a zero byte gives a null block.
  SharedString a = bank.Enter("ab\0cd", 5);
  SharedString b = bank.Enter("ab");
  EXPECT_EQ(a.BlockId(), b.BlockId());
  EXPECT_EQ(1, bank.Count());
  EXPECT_EQ(nullptr, bank.Enter("\0x", 2).BlockId());
  bank.Release(a);
  bank.Release(b);
  EXPECT_EQ(0, bank.Count());
}

}  // namespace
