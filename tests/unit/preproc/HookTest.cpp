/*
 * Checks the process-wide preprocessor hook. GPreprocessorFunctions returns a
 * CPreprocessorFunctions until SetPreprocessorFunctions installs another hook. The base
 * PreprocessorFunctions copies a file or bank entry byte for byte. The installed hook runs the
 * preprocessor and reports failures through the captured log, naming the file and the error code.
 * A test that swaps the hook puts it back before returning, because later tests reach the
 * preprocessor through GPreprocessorFunctions.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/AppFrame.h"
#include "PreprocC/PreprocessorFunctions.h"
#include "support/TempDir.h"
#include "unit/preproc/MemoryEntries.h"

namespace {

TEST(PreprocessorHook, ProcessHookIsInstalledAndReplaceable) {
  PreprocessorFunctions* own = GPreprocessorFunctions();
  EXPECT_NE(nullptr, dynamic_cast<CPreprocessorFunctions*>(own));
  PreprocessorFunctions plain;
  // SetPreprocessorFunctions returns the hook it replaces, so the swap order can be checked in
  // both directions.
  EXPECT_EQ(own, SetPreprocessorFunctions(&plain));
  EXPECT_EQ(&plain, GPreprocessorFunctions());
  // Passing nullptr returns the replaced hook and reinstalls the built-in one, as the next line
  // confirms.
  EXPECT_EQ(&plain, SetPreprocessorFunctions(nullptr));
  EXPECT_EQ(own, GPreprocessorFunctions());
}

TEST(PreprocessorHook, BaseHookCopiesFilesUnchanged) {
  TempDir dir;
  // The carriage return, the directive and the comment would all change if this text were
  // preprocessed, so an unchanged copy proves nothing ran.
  const std::string bytes = "#define X 1\r\nX // c\n";
  std::string path = dir.Write("a.csv", bytes);
  PreprocessorFunctions plain;
  QOStrStream out;
  ASSERT_TRUE(plain.PreprocessFile(out, path.c_str(), 0));
  EXPECT_EQ(bytes, std::string(out.Data(), out.Length()));
  // The stream is reused after success; only the false result for a missing file is checked.
  EXPECT_FALSE(plain.PreprocessFile(out, dir.File("missing.csv").c_str(), 0));

  MemoryEntries bank;
  bank.files["b.csv"] = bytes;
  QOStrStream fromBank;
  ASSERT_TRUE(plain.PreprocessBankFile(fromBank, bank, "b.csv", 0));
  EXPECT_EQ(bytes, std::string(fromBank.Data(), fromBank.Length()));
  EXPECT_FALSE(plain.PreprocessBankFile(fromBank, bank, "c.csv", 0));
}

TEST(PreprocessorHook, FailureIsReportedWithTheFileAndTheCode) {
  TempDir dir;
  std::string path = dir.Write("t.csv", "#ifdef A\nx\n");
  CapturingAppFrame log;
  CPreprocessorFunctions hook;
  QOStrStream out;
  // The #ifdef is never closed, and the hook reports this with code 0 in its single error-level
  // line.
  EXPECT_FALSE(hook.PreprocessFile(out, path.c_str(), 0));
  EXPECT_EQ((std::vector<std::string>{"Preprocessor failed on file " + path + " - error 0."}),
            log.lines);
  EXPECT_EQ(DiagLevel::Error, log.levels.at(0));
}

TEST(PreprocessorHook, MissingIncludeLogsBothLinesAndError1) {
  TempDir dir;
  std::string path = dir.Write("t.csv", "#include \"gone.csv\"\n");
  CapturingAppFrame log;
  QOStrStream out;
  // The include resolves next to t.csv, so the first line gives the full path under the temporary
  // directory, the second the name as written, and the third the hook's own failure line with code
  // 1.
  EXPECT_FALSE(GPreprocessorFunctions()->PreprocessFile(out, path.c_str(), 0));
  const std::string gone = dir.File("gone.csv");
  EXPECT_EQ((std::vector<std::string>{"Include file " + gone + " not found.",
                                      "Cannot include file gone.csv",
                                      "Preprocessor failed on file " + path + " - error 1."}),
            log.lines);
}

TEST(PreprocessorHook, MissingTopFileFailsWithError1) {
  TempDir dir;
  std::string path = dir.File("none.csv");
  CapturingAppFrame log;
  QOStrStream out;
  EXPECT_FALSE(GPreprocessorFunctions()->PreprocessFile(out, path.c_str(), 0));
  // A missing top-level file gives the same code 1 as a missing include.
  EXPECT_TRUE(log.Contains("Preprocessor failed on file " + path + " - error 1."));
}

TEST(PreprocessorHook, IncludesResolveNextToTheIncludingFile) {
  TempDir dir;
  dir.Write("lang/common.csv", "#define NAME Game\n");
  std::string path = dir.Write("lang/setup.csv", "#include \"common.csv\"\nK,NAME\n");
  QOStrStream out;
  ASSERT_TRUE(GPreprocessorFunctions()->PreprocessFile(out, path.c_str(), 0));
  // The define in common.csv leaves one line feed and the #include line leaves one after the
  // included text, then NAME expands.
  EXPECT_EQ("\n\nK,Game\n", std::string(out.Data(), out.Length()));
}

TEST(PreprocessorHook, BankHookPreprocesses) {
  MemoryEntries bank;
  bank.files["t.csv"] = "#define X 1\nX\n";
  QOStrStream out;
  ASSERT_TRUE(GPreprocessorFunctions()->PreprocessBankFile(out, bank, "t.csv", 0));
  // The bank path preprocesses as the file path does: the define becomes an empty line and X
  // becomes 1.
  EXPECT_EQ("\n1\n", std::string(out.Data(), out.Length()));
}

}  // namespace
