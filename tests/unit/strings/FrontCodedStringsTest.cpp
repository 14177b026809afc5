// Front-coded strings read back exactly as added, in any order, across the
// whole strings kept every 16th and across blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Containers/FrontCodedStrings.h"

namespace {

TEST(FrontCodedStringsTest, EveryStringReadsBackAsAdded) {
  // A journal's order: a folder, then each file's temporary name and its own
  // name (a prefix of the one before); then strings that share nothing, an
  // empty one, one longer than a block and bytes a length could be read from.
  std::vector<std::string> added;
  for (int i = 0; i < 30000; ++i) {
    const std::string folder = "C:\\Games\\Vantor\\Data\\folder_" + std::to_string(i / 200);
    if (i % 200 == 0) added.push_back(folder);
    const std::string file = folder + "\\file_" + std::to_string(i) + ".dat";
    added.push_back(file + ".SETUP-" + std::to_string(i * 7919 % 10007));
    added.push_back(file);
    if (i % 5000 == 1) {
      added.push_back("");
      added.push_back("D:\\elsewhere");
      added.push_back(std::string(70000, 'x') + "\x80\xff\x01");
      added.push_back(std::string(70000, 'x') + "\x80\xff\x02");
    }
  }
  FrontCodedStrings strings;
  for (size_t i = 0; i < added.size(); ++i) ASSERT_EQ(strings.Add(added[i]), i);
  ASSERT_EQ(strings.Size(), added.size());
  // Newest first, as a roll-back reads them, then a few out of order.
  size_t wrong = 0;
  for (size_t i = added.size(); i-- > 0;) wrong += strings.At(i) != added[i];
  EXPECT_EQ(wrong, 0u);
  size_t visited = 0;
  strings.ForEach([&](const std::string& text) { wrong += text != added[visited++]; });
  EXPECT_EQ(visited, added.size());
  EXPECT_EQ(wrong, 0u);
  for (size_t i : {size_t{0}, size_t{15}, size_t{16}, size_t{17}, added.size() / 2, size_t{1}})
    EXPECT_EQ(strings.At(i), added[i]) << i;
  strings.Clear();
  EXPECT_EQ(strings.Size(), 0u);
  EXPECT_EQ(strings.Add("again"), 0u);
  EXPECT_EQ(strings.At(0), "again");
}

}  // namespace
