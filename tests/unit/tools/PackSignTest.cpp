// setup-pack build --sign: the publisher's command with the two paths put
// in as single words, whatever they hold, and its failures.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Tools/setup-pack/SetupPack.h"
#include "support/TempDir.h"

namespace {

using SetupPack::ShellQuote;
using SetupPack::SignCommandLine;

TEST(PackSign, ThePathsGoInQuotedAndTheRestAsWritten) {
  EXPECT_EQ(SignCommandLine("signer -in %1 -out %2 -n \"My Game\" %PATH%", "a.exe", "b.exe"),
            "signer -in " + ShellQuote("a.exe") + " -out " + ShellQuote("b.exe") +
                " -n \"My Game\" %PATH%");
  // One pass: a path that holds "%2" is not expanded again.
  EXPECT_EQ(SignCommandLine("s %1 %2", "x%2y", "out"),
            "s " + ShellQuote("x%2y") + " " + ShellQuote("out"));
  EXPECT_EQ(SignCommandLine("s %2 %1 %1", "in", "out"),
            "s " + ShellQuote("out") + " " + ShellQuote("in") + " " + ShellQuote("in"));
}

#ifndef _WIN32
TEST(PackSign, QuotingSurvivesTheShell) {
  // Each path reaches the command as one argument, and nothing in it runs.
  TempDir temp;
  for (const char* name : {"plain", "two words", "it's", "$(touch ran)", "a;touch ran",
                           "`touch ran`", "$HOME \"q\"", "*", "new\nline"}) {
    SCOPED_TRACE(name);
    const std::string in = temp.Write(std::string("in-") + name, "bytes");
    const std::string out = temp.File(std::string("out-") + name);
    std::string error;
    EXPECT_TRUE(SetupPack::RunSignCommand("cd / && test $# -eq 0 && cp %1 %2", in, out, error))
        << error;
    EXPECT_EQ(temp.Read(std::string("out-") + name), "bytes");
    EXPECT_FALSE(std::ifstream(temp.File("ran")).good()) << "a path's text was run";
    EXPECT_FALSE(std::ifstream("/ran").good());
  }
}

TEST(PackSign, AFailingCommandOrOneThatWritesNothingIsReportedWithItsOutput) {
  TempDir temp;
  const std::string in = temp.Write("in.exe", "bytes");
  const std::string out = temp.File("out.exe");
  std::string error;
  EXPECT_FALSE(
      SetupPack::RunSignCommand("echo no certificate >&2; cp %1 %2; exit 4", in, out, error));
  EXPECT_NE(error.find("status 4"), std::string::npos) << error;
  EXPECT_NE(error.find("no certificate"), std::string::npos) << error;
  EXPECT_FALSE(std::ifstream(out).good()) << "a failed command's file is not kept";

  EXPECT_FALSE(SetupPack::RunSignCommand("true %1 %2", in, out, error));
  EXPECT_NE(error.find("wrote nothing"), std::string::npos) << error;
}
#endif

}  // namespace
