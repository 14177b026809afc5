// The system's own keys, which no log and no script makes the uninstaller
// remove; the keys of products, which it does.
#include <gtest/gtest.h>

#include "Package/ProductKeys.h"

namespace {

TEST(ProductKeys, ProductKeysAreAcceptedTheSystemsKeysRefused) {
  struct Case {
    const char* key;
    bool accepted;
  };
  const Case cases[] = {
      {"Software\\MyGame", true},  // two levels, as many scripts write it
      {"Software\\Starfall Studio\\Raiders", true},
      {"SOFTWARE\\Studio\\Game\\1.0", true},
      {"Software\\Intelligent Games", true},
      {"", false},  // the hive's root
      {"Software", false},
      {"software", false},
      {"Software\\Microsoft", false},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", false},
      {"Software\\microsoft\\Game", false},
      {"Software\\Classes", false},
      {"Software\\Classes\\.exe", false},
      {"Software\\Policies\\Studio", false},
      {"Software\\Wow6432Node\\Studio\\Game", false},
      {"Software\\Clients\\Mail", false},
      {"Software\\RegisteredApplications", false},
      {"Software\\ODBC\\ODBC.INI", false},
      {"SYSTEM\\CurrentControlSet\\Services\\x", false},
      {"SAM", false},
      {"Software\\\\MyGame", false},  // an empty component
      {"Software\\MyGame\\", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string why = ProductKeys::ProductKeyProblem(c.key);
    EXPECT_EQ(why.empty(), c.accepted) << why;
  }
}

TEST(ProductKeys, KeysForTheScriptsValuesLieInTheProductKeyOrBesideIt) {
  struct Case {
    const char* key;
    const char* productKey;
    bool removed;
  };
  const Case cases[] = {
      {"Software\\Studio\\Game", "Software\\Studio\\Game", true},
      {"Software\\Studio\\Game\\Paths", "Software\\Studio\\Game", true},
      {"software\\studio\\game\\Paths", "Software\\Studio\\Game", true},
      {"Software\\Studio\\Shared", "Software\\Studio\\Game", true},  // beside, same vendor
      {"Software\\Studio\\Shared\\Deep", "Software\\Studio\\Game", true},
      {"Software\\MyGame\\Settings", "Software\\MyGame", true},
      {"Software\\MyGame", "Software\\MyGame", true},
      {"Software\\Studio", "Software\\Studio\\Game", false},  // the vendor's own key
      {"Software\\Other Studio\\Game", "Software\\Studio\\Game", false},
      {"Software\\MyGame Settings", "Software\\MyGame", false},  // a vendor of its own
      {"Software\\Other", "Software\\MyGame", false},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Software\\Studio\\Game", false},
      {"Software\\Studio\\Game", "Software", false},  // no product key of its own
      {"Software\\Studio\\Game", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " with " + c.productKey);
    const std::string why = ProductKeys::ValueKeyProblem(c.key, c.productKey);
    EXPECT_EQ(why.empty(), c.removed) << why;
  }
}

}  // namespace
