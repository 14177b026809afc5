// The package's version information: what the script gives, and what the
// publisher's --version-info values put over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/setup-pack/SetupPack.h"

namespace {

// The publisher line holds %0, which the tests expect to become the product's name, and the
// version is given on a lower-case q line with a trailing word: the strings keep "2.5.1 beta"
// whole, while the numeric parts become 2, 5, 1 and a padded 0.
const char kScript[] =
    "A:Starfall Raiders\r\n"
    "Q:publisher:%0 Team\r\n"
    "q:VERSION:2.5.1 beta\r\n"
    "F:game.exe:game.exe\r\n";

// Every call uses the description "%0 Setup" and the file name "raiders.exe". A refused call is
// reported through the expectation with its error, but the info is still returned, so the test's
// later checks run on whatever was filled in.
PeVersionInfo Info(const std::string& script, const std::vector<std::string>& overrides = {}) {
  PeVersionInfo info;
  std::string error;
  EXPECT_TRUE(
      SetupPack::PackageVersionInfo(script, "%0 Setup", "raiders.exe", overrides, info, error))
      << error;
  return info;
}

// Each of the four 16-bit parts is compared on its own, so a failure names the part that differs.
void ExpectVersion(const uint16_t (&parts)[4], uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  EXPECT_EQ(parts[0], a);
  EXPECT_EQ(parts[1], b);
  EXPECT_EQ(parts[2], c);
  EXPECT_EQ(parts[3], d);
}

TEST(PackVersionInfo, TheScriptNamesProductCompanyAndVersion) {
  const PeVersionInfo info = Info(kScript);
  EXPECT_EQ(info.String("ProductName"), "Starfall Raiders");
  EXPECT_EQ(info.String("CompanyName"), "Starfall Raiders Team") << "%0 is the product's name";
  EXPECT_EQ(info.String("FileDescription"), "Starfall Raiders Setup");
  EXPECT_EQ(info.String("FileVersion"), "2.5.1 beta");
  EXPECT_EQ(info.String("ProductVersion"), "2.5.1 beta");
  EXPECT_EQ(info.String("OriginalFilename"), "raiders.exe");
  ExpectVersion(info.fileVersion, 2, 5, 1, 0);
  ExpectVersion(info.productVersion, 2, 5, 1, 0);
}

// Without a version line the string falls back to 1.0.0.0. Without a publisher, CompanyName is
// left out of the strings rather than stored empty, while String still reads it as empty.
TEST(PackVersionInfo, WithoutVersionOrPublisher) {
  const PeVersionInfo info = Info("A:Quiet\r\n");
  EXPECT_EQ(info.String("FileVersion"), "1.0.0.0");
  ExpectVersion(info.fileVersion, 1, 0, 0, 0);
  EXPECT_EQ(info.String("CompanyName"), "");
  for (const auto& s : info.strings) EXPECT_NE(s.first, "CompanyName") << "no empty company";
}

TEST(PackVersionInfo, OverridesReplaceAddAndRemove) {
  // An empty value removes its key. A value is split at its first "=", so later ones stay in the
  // text. Only the version that is named gets new numbers.
  const PeVersionInfo info = Info(kScript, {"fileversion=3.1", "LegalCopyright=(c) 2026 Kite",
                                            "CompanyName=", "ProductName=Raiders = Deluxe"});
  EXPECT_EQ(info.String("FileVersion"), "3.1") << "a key matches in any case";
  ExpectVersion(info.fileVersion, 3, 1, 0, 0);
  // The other version keeps the script's.
  ExpectVersion(info.productVersion, 2, 5, 1, 0);
  EXPECT_EQ(info.String("LegalCopyright"), "(c) 2026 Kite");
  EXPECT_EQ(info.String("ProductName"), "Raiders = Deluxe") << "split at the first =";
  for (const auto& s : info.strings) EXPECT_NE(s.first, "CompanyName");
}

TEST(PackVersionInfo, UnusableOverridesAreRefused) {
  // Refused overrides: a version with no numbers; a part of 70000, which does not fit the 16-bit
  // parts; an argument without "="; an empty key. Each error names the option.
  for (const char* bad : {"FileVersion=beta", "ProductVersion=70000.1", "NoEquals", "=x"}) {
    SCOPED_TRACE(bad);
    PeVersionInfo info;
    std::string error;
    EXPECT_FALSE(SetupPack::PackageVersionInfo(kScript, "%0 Setup", "s.exe", {bad}, info, error));
    EXPECT_NE(error.find("--version-info"), std::string::npos) << error;
  }
}

}  // namespace
