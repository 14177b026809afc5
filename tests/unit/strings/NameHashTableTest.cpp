/*
 * Checks NameHash and the NameHashTable container built on it. NameHash is compared with values
 * that match hash = hash * 33 + byte from 0, and the table's bucket count, iteration order, case
 * folding and storage handling are checked through its public calls. Iteration goes bucket by
 * bucket and, within a bucket, in insertion order; a rebuild on growth keeps that order.
 * KeysInOrder records the order, and most tests compare their expected key lists against it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Containers/NameHashTable.h"
#include "Strings/SharedString.h"

namespace {

using IntTable = NameHashTable<NamePair<std::string, int>>;

// Uses the range-for iterators, so the ForEach test below can check that both walks visit entries
// in the same order.
std::vector<std::string> KeysInOrder(const IntTable& table) {
  std::vector<std::string> keys;
  for (const auto& entry : table) keys.push_back(entry.key);
  return keys;
}

// Each value follows hash * 33 + byte: "ab" is 97 * 33 + 98 = 3299, and "abc" is 3299 * 33 + 99 =
// 108966. NoCase "AB" gives 3299 as well, so folding lowers letters before they are hashed.
TEST(NameHash, KnownValues) {
  struct Case {
    const char* text;
    NameCase nameCase;
    uint32_t hash;
  } cases[] = {
      {"", NameCase::Exact, 0},
      {"a", NameCase::Exact, 97},
      {"ab", NameCase::Exact, 97 * 33 + 98},
      {"AB", NameCase::Exact, 65 * 33 + 66},
      {"AB", NameCase::NoCase, 3299},
      {"abc", NameCase::Exact, 3299 * 33 + 99},
      {"abcdefghij", NameCase::Exact, 2179095703u},  // wraps in 32 bits
      {"Hello, World", NameCase::Exact, 932357192u},
      {"Hello, World", NameCase::NoCase, 1480679560u},  // same as "hello, world"
      {"[", NameCase::NoCase, '['},                     // only letters fold
  };
  // The C-string overload and the pointer-and-length overload must agree on every row.
  for (const Case& c : cases) {
    EXPECT_EQ(c.hash, NameHash(c.text, c.nameCase)) << c.text;
    EXPECT_EQ(c.hash, NameHash(c.text, std::strlen(c.text), c.nameCase)) << c.text;
  }
  // Bytes above 127 count as unsigned.
  EXPECT_EQ(0xE9u, NameHash("\xE9", NameCase::NoCase));
}

// The rows fit a rule of at most 16 entries per bucket, growing from n to 2n + 1 buckets: 1 bucket
// holds 16 and the 17th entry makes 3; 3 buckets hold 48; 7 hold 112; 15 hold 240. For 10,000
// entries, 511 buckets hold only 8,176, so the count reaches 1,023.
TEST(NameHashTable, GrowthFollowsTheBucketRule) {
  struct Case {
    int initial;
    int entries;
    int buckets;
  } cases[] = {
      {1, 16, 1},   {1, 17, 3},    {1, 48, 3},    {1, 49, 7},   {1, 112, 7},      {1, 113, 15},
      {15, 16, 15}, {15, 240, 15}, {15, 241, 31}, {1, 241, 31}, {1, 10000, 1023},
  };
  // Each row starts from a new table, so growth from the given initial count is measured alone.
  for (const Case& c : cases) {
    IntTable table(c.initial);
    for (int i = 0; i < c.entries; ++i) table.Insert({"k" + std::to_string(i), i});
    EXPECT_EQ(c.buckets, table.BucketCount())
        << c.initial << " buckets, " << c.entries << " entries";
  }
  // Growth straight to the size a count needs, as reserving room does.
  EXPECT_EQ(31, NameTableBucketsFor(1, 241));
  // By the same rule 31 buckets hold only 496 entries, so 1,000 entries need 63, which hold 1,008.
  EXPECT_EQ(63, NameTableBucketsFor(1, 1000));
  // 240 is exactly 16 per bucket for 15 buckets, so no growth is needed.
  EXPECT_EQ(15, NameTableBucketsFor(15, 240));
  IntTable reserved(1);
  // Reserve jumps to the size the rule gives for 1,000 entries in a single step.
  reserved.Reserve(1000);
  EXPECT_EQ(63, reserved.BucketCount());
}

TEST(NameHashTable, IteratesBucketByBucketInInsertionOrder) {
  IntTable table(3);
  // Hashes 97, 98, 99, 100 fall into buckets 1, 2, 0, 1.
  for (const char* key : {"a", "b", "c", "d"}) table.Insert({key, 0});
  // Bucket 0 holds only "c", bucket 1 holds "a" then "d" in insertion order, and bucket 2 holds
  // "b".
  EXPECT_EQ((std::vector<std::string>{"c", "a", "d", "b"}), KeysInOrder(table));

  std::vector<std::string> visited;
  table.ForEach([&](const NamePair<std::string, int>& e) { visited.push_back(e.key); });
  EXPECT_EQ(KeysInOrder(table), visited);

  // Remove and re-insert: the others keep their order, the returning key goes last in its bucket.
  EXPECT_TRUE(table.Remove("a"));
  // Removing a key that is no longer present returns false and changes nothing.
  EXPECT_FALSE(table.Remove("a"));
  EXPECT_EQ((std::vector<std::string>{"c", "d", "b"}), KeysInOrder(table));
  // The second member of Insert's result is true only when the key was new.
  EXPECT_TRUE(table.Insert({"a", 5}).second);
  EXPECT_EQ((std::vector<std::string>{"c", "d", "a", "b"}), KeysInOrder(table));
  EXPECT_EQ(5, table.Find("a")->value);
}

// Seventeen entries in a table that starts with one bucket force exactly one growth, to 3. The
// expected order is recomputed from NameHash % 3 in insertion order, so the rebuild must place
// entries in that same order.
TEST(NameHashTable, RebuildKeepsInsertionOrderWithinBuckets) {
  IntTable table(1);
  std::vector<std::string> inserted;
  for (int i = 0; i < 17; ++i) {
    inserted.push_back("key" + std::to_string(i));
    table.Insert({inserted.back(), i});
  }
  ASSERT_EQ(3, table.BucketCount());
  std::vector<std::string> expected;
  for (uint32_t bucket = 0; bucket < 3; ++bucket)
    for (const std::string& key : inserted)
      if (NameHash(key.c_str(), NameCase::Exact) % 3 == bucket) expected.push_back(key);
  EXPECT_EQ(expected, KeysInOrder(table));
}

// '[' and '{' differ by the same bit as a case pair, but they are not letters, so "A{" must not
// match "a[". A found entry keeps the key spelling it was stored with.
TEST(NameHashTable, CaseFoldingInHashAndComparison) {
  IntTable noCase(1, NameCase::NoCase);
  noCase.Insert({"Setup_Str", 1});
  ASSERT_NE(nullptr, noCase.Find("SETUP_STR"));
  EXPECT_EQ("Setup_Str", noCase.Find("setup_str")->key);
  // A key that differs only in case counts as a duplicate, so the first value, 1, stays.
  EXPECT_FALSE(noCase.Insert({"SETUP_STR", 2}).second);
  EXPECT_EQ(1, noCase.Find("setup_str")->value);
  EXPECT_EQ(nullptr, noCase.Find("setup_st"));
  noCase.Insert({"a[", 3});
  EXPECT_EQ(nullptr, noCase.Find("A{"));
  EXPECT_EQ(3, noCase.Find("A[")->value);

  // An Exact table treats a different case as a different key.
  IntTable exact(15);
  exact.Insert({"Setup_Str", 1});
  EXPECT_EQ(nullptr, exact.Find("SETUP_STR"));
  EXPECT_NE(nullptr, exact.Find("Setup_Str"));
}

// Insert leaves an existing entry alone and returns it. InsertOrReplace swaps in both the value
// and the key's spelling while the count stays 1.
TEST(NameHashTable, InsertKeepsInsertOrReplaceReplaces) {
  IntTable table(1, NameCase::NoCase);
  auto first = table.Insert({"Key", 1});
  EXPECT_TRUE(first.second);
  auto again = table.Insert({"KEY", 2});
  EXPECT_FALSE(again.second);
  EXPECT_EQ(1, again.first->value);
  table.InsertOrReplace({"kEY", 3});
  EXPECT_EQ(1, table.Count());
  EXPECT_EQ(3, table.Find("key")->value);
  EXPECT_EQ("kEY", table.Find("key")->key);
}

// Only the first n characters are the key: "abc" matches a length of 3 but not 2 or 4. A null
// pointer finds nothing.
TEST(NameHashTable, FindByLengthUsesOnlyThatPrefix) {
  IntTable table(1);
  table.Insert({"abc", 1});
  EXPECT_NE(nullptr, table.Find("abcdef", 3));
  EXPECT_EQ(nullptr, table.Find("abcdef", 2));
  EXPECT_EQ(nullptr, table.Find("abcdef", 4));
  EXPECT_EQ(nullptr, table.Find(nullptr));
}

// The keys are SharedString, the lookups use upper-case text, and iteration must visit each of the
// 10,000 values exactly once.
TEST(NameHashTable, TenThousandEntriesAreAllFound) {
  NameHashTable<NamePair<SharedString, int>> table(1, NameCase::NoCase);
  for (int i = 0; i < 10000; ++i) table.Insert({SharedString::Format("Entry%d", i), i});
  EXPECT_EQ(10000, table.Count());
  for (int i = 0; i < 10000; ++i) {
    const auto* entry = table.Find(SharedString::Format("ENTRY%d", i).Text());
    ASSERT_NE(nullptr, entry) << i;
    EXPECT_EQ(i, entry->value);
  }
  std::vector<int> seen(10000, 0);
  for (const auto& entry : table) ++seen[entry.value];
  for (int i = 0; i < 10000; ++i) EXPECT_EQ(1, seen[i]) << i;
}

// With one bucket every key lands in bucket 0. Its capacity goes 1, 2, 4, 4, 8 and doubles only
// when it is full.
TEST(NameHashTable, BucketArraysGrowByDoubling) {
  IntTable table(1);
  std::vector<int> capacities;
  for (int i = 0; i < 5; ++i) {
    table.Insert({std::to_string(i), i});
    capacities.push_back(table.BucketCapacity(0));
  }
  EXPECT_EQ((std::vector<int>{1, 2, 4, 4, 8}), capacities);
}

// With freeStorageWhenEmpty set, storage is allocated on the first insert and released when the
// last entry goes, but the bucket count stays 15 and the table remains usable.
TEST(NameHashTable, StorageWhenEmptied) {
  IntTable freeing(15, NameCase::Exact, /*freeStorageWhenEmpty=*/true);
  EXPECT_FALSE(freeing.HasStorage());
  freeing.Insert({"x", 1});
  EXPECT_TRUE(freeing.HasStorage());
  freeing.Remove("x");
  EXPECT_FALSE(freeing.HasStorage());
  EXPECT_EQ(15, freeing.BucketCount());
  freeing.Insert({"y", 2});
  EXPECT_EQ(2, freeing.Find("y")->value);

  // By default, emptying the table keeps its storage.
  IntTable keeping(15);
  keeping.Insert({"x", 1});
  keeping.Remove("x");
  EXPECT_TRUE(keeping.HasStorage());

  // Clear makes the table as new, initial bucket count included.
  IntTable grown(1);
  for (int i = 0; i < 20; ++i) grown.Insert({std::to_string(i), i});
  // Twenty entries exceed the 16 that a single bucket holds, so the table has grown to 3.
  ASSERT_EQ(3, grown.BucketCount());
  grown.Clear();
  EXPECT_EQ(0, grown.Count());
  EXPECT_EQ(1, grown.BucketCount());
  EXPECT_EQ(nullptr, grown.Find("1"));
}

// RemoveIf finds the entry by key and removes it only when the predicate accepts it.
TEST(NameHashTable, RemoveIfChecksTheEntry) {
  IntTable table(1);
  table.Insert({"k", 1});
  EXPECT_FALSE(
      table.RemoveIf("k", [](const NamePair<std::string, int>& e) { return e.value == 2; }));
  EXPECT_EQ(1, table.Count());
  EXPECT_TRUE(
      table.RemoveIf("k", [](const NamePair<std::string, int>& e) { return e.value == 1; }));
  EXPECT_EQ(0, table.Count());
}

}  // namespace
