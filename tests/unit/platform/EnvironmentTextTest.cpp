/*
 * Checks ExpandPercentVariables against a lookup backed by a fixed map. Each %name% the lookup
 * knows is replaced by its value once, while unknown names, lone percent signs and unclosed
 * references stay as written.
 */
#include "Platform/EnvironmentText.h"

#include <gtest/gtest.h>

#include <map>

TEST(ExpandPercentVariables, ReplacesKnownNamesAndKeepsTheRest) {
  const std::map<std::string, std::string> env = {{"ProgramFiles", "C:\\Program Files"},
                                                  {"A", "x%A%y"}};
  // Returning false for a name not in env leaves that reference untouched. The value of A itself
  // contains %A%, which shows that replaced text is not scanned again.
  auto lookup = [&](const std::string &name, std::string &value) {
    auto it = env.find(name);
    if (it == env.end()) return false;
    value = it->second;
    return true;
  };
  struct Case {
    const char *text;
    const char *expected;
  } cases[] = {
      {"%ProgramFiles%\\Larkspire", "C:\\Program Files\\Larkspire"},
      {"%A%%A%", "x%A%yx%A%y"},  // values are not expanded again
      {"a%Unknown%b%A%", "a%Unknown%bx%A%y"},
      {"%%", "%%"},
      {"50%", "50%"},
      {"50% of %A%", "50% of %A%"},  // "% of " is taken as the unknown name
      {"%A", "%A"},
      {"", ""},
      {"no references", "no references"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExpandPercentVariables(c.text, lookup), c.expected) << c.text;
}
