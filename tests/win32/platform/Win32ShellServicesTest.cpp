// Free disk space, starting programs and the wide texts at the seam, against
// the real system (run under wine64).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Platform/SystemServices.h"
#include "Platform/Win32/WideText.h"

namespace {
class ShellServicesTest : public ::testing::Test {
 protected:
  PlatformServices platform;
  const SetupServices& services = platform.Services();
};

std::string SystemDirectory() {
  wchar_t path[MAX_PATH] = {};
  GetSystemDirectoryW(path, MAX_PATH);
  return Utf8FromWide(path);
}
}  // namespace

TEST_F(ShellServicesTest, FreeSpaceOnlyForDriveLetterRoots) {
  struct Case {
    std::string directory;
    bool answered;
  };
  const Case cases[] = {
      {"C:\\Games\\Vantor\\", true},  // the directory need not exist: its drive answers
      {"c:/games", true},
      {"relative\\path\\", false},
      {"\\\\server\\share\\Vantor\\", false},
      {"C:", false},
      {"", false},
      {"1:\\Games", false},
  };
  for (const Case& c : cases) {
    uint64_t bytes = 0;
    EXPECT_EQ(services.diskSpace->FreeBytes(c.directory, bytes), c.answered) << c.directory;
    if (c.answered) {
      EXPECT_GT(bytes, 0u) << c.directory;
    }
  }
  // A drive letter that names no drive.
  DWORD drives = GetLogicalDrives();
  for (char letter = 'Z'; letter > 'C'; --letter) {
    if (drives & (1u << (letter - 'A'))) continue;
    uint64_t bytes = 0;
    EXPECT_FALSE(services.diskSpace->FreeBytes(std::string(1, letter) + ":\\Games", bytes));
    break;
  }
}

TEST_F(ShellServicesTest, ProgramsThatDoNotExistAreNotStarted) {
  const std::string missing = SystemDirectory() + "\\no-such-program-here.exe";
  EXPECT_FALSE(services.processes->StartCommand(missing));
  EXPECT_FALSE(services.processes->RunAndWait(missing));
  EXPECT_FALSE(services.processes->OpenDocument(missing, "C:\\"));
}

TEST_F(ShellServicesTest, RunAndWaitReturnsOnceTheProgramEnded) {
  // A console program that ends by itself at once.
  EXPECT_TRUE(services.processes->RunAndWait(SystemDirectory() + "\\hostname.exe"));
}

TEST(WideText, RoundTripsEveryLanguageAndMarksBrokenBytes) {
  const std::string texts[] = {
      "",
      "Vantor",
      "F\xC3\xBCr alle Benutzer",
      "\xD0\xA3\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBA\xD0\xB0",
      "P\xC5\x99\x65ru\xC5\xA1it",
      "\xF0\x9F\x8E\xAE"};
  for (const std::string& text : texts) EXPECT_EQ(Utf8FromWide(WideFromUtf8(text)), text);
  EXPECT_EQ(WideFromUtf8("\xD0\xA3"), std::wstring(L"\u0423"));
  // A stray byte is shown as the replacement character, not dropped.
  EXPECT_EQ(WideFromUtf8("a\xFF"
                         "b"),
            std::wstring(L"a\uFFFD"
                         L"b"));
}
