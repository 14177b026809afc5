/*
 * Runs BankPreprocessor over MemoryEntries and checks its output and error codes. The inputs cover
 * plain text, comments, line joins, macros, conditionals, includes, line markers and runaway
 * input. Preprocess stores the text as "main" and returns two codes: the fatal error, which stops
 * processing, and the recorded one, which lets the file go on. Most output keeps one line feed per
 * input line, so directive lines come out empty and __LINE__ still counts correctly after them;
 * skipped branches are the exception. Tables of input and expected output run through ExpectAll.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/AppFrame.h"
#include "PreprocC/Preproc.h"
#include "unit/preproc/MemoryEntries.h"

namespace {

// A failed run sets ok to false and fills error; recorded is 0 when every macro call was well
// formed, even if the run succeeded.
struct Result {
  bool ok;
  std::string text;
  int error;
  int recorded;
};

// Preprocesses "main" from memory; other files can be included by name.
Result Preprocess(const std::string& text, MemoryEntries entries = MemoryEntries(),
                  size_t expansionLimit = Preproc::kDefaultExpansionLimit) {
  // entries is a copy, so the caller's map stays unchanged, and any "main" already in it is
  // overwritten.
  entries.files["main"] = text;
  BankPreprocessor preproc(entries);
  // Must be set before Process; the runaway cases lower it to 64 << 10, that is 65536.
  preproc.SetExpansionLimit(expansionLimit);
  QOStrStream out;
  bool ok = preproc.Process(out, "main");
  // RecordedError is read next to Error because a run can succeed and still have recorded a faulty
  // call.
  return Result{ok, std::string(out.Data(), out.Length()), preproc.Error(),
                preproc.RecordedError()};
}

std::string Text(const std::string& input) {
  Result r = Preprocess(input);
  // Marks the failure but still returns the partial text, so the caller's comparison reports the
  // difference too.
  EXPECT_TRUE(r.ok) << input << " failed with error " << r.error;
  return r.text;
}

struct Case {
  const char* input;
  const char* output;
};

void ExpectAll(const Case* begin, const Case* end) {
  // The expected text is the first argument, and the streamed input names the case that differs.
  for (const Case* c = begin; c != end; ++c) EXPECT_EQ(c->output, Text(c->input)) << c->input;
}

TEST(Preproc, PlainTextComesOutUnchangedExceptCarriageReturnsAndLeadingBlanks) {
  // Carriage returns vanish wherever they stand, even alone between letters, and blanks that start
  // a line are dropped. Operators, backslashes, 8-bit bytes and directive-like words pass through.
  const Case cases[] = {
      {"KEY,Text with words: include else define.\n",
       "KEY,Text with words: include else define.\n"},
      {"a,b\r\nc,d\r\n", "a,b\nc,d\n"},
      {"a\rb", "ab"},
      {"x\n   indented\n", "x\nindented\n"},
      // Leading blanks inside a string literal belong to it.
      {"K,\"one\n   two\"\n", "K,\"one\n   two\"\n"},
      {"a / b,5 < 6 > 4 \\ x\n", "a / b,5 < 6 > 4 \\ x\n"},
      {"\xC3\xA9t\xC3\xA9\n", "\xC3\xA9t\xC3\xA9\n"},
      {"", ""},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

TEST(Preproc, CommentsAreRemovedOutsideStringLiterals) {
  const Case cases[] = {
      {"K,\"http://example.com\",x\n", "K,\"http://example.com\",x\n"},
      {"K,http://example.com,x\nL\n", "K,http:\nL\n"},
      {"K,a // note\nL\n", "K,a \nL\n"},
      {"K,\"a /* b */ c\"\n", "K,\"a /* b */ c\"\n"},
      {"K,a/* b */c\n", "K,ac\n"},
      // Three lines of comment leave two line feeds: later lines keep their numbers.
      {"a/*1\n2\n3*/b\n__LINE__\n", "a\n\nb\n3\n"},
      {"a/* never closed\n", "a\n"},
      {"a/*/b*/c", "ac"},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

TEST(Preproc, ContinuationJoinsLinesAndKeepsTheLineCount) {
  // The line lost to a join comes back as an extra line feed after the joined line, so later lines
  // keep their numbers. A backslash that is not at a line end stays.
  const Case cases[] = {
      {"a\\\nb\nc\n", "ab\n\nc\n"},
      {"a\\\r\nb\n__LINE__\n", "ab\n\n2\n"},
      {"#define X 1+\\\n2\nX\n", "\n\n1+2\n"},
      {"a\\b\n", "a\\b\n"},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

TEST(Preproc, MacrosExpandOutsideStringLiterals) {
  // A macro naming itself in its body is not expanded again. Parentheses and string literals keep
  // commas inside one argument. Arguments are expanded before they are substituted, so F(A) gives
  // [1]. A second define replaces the first without error. A comment after the body leaves the
  // blank before it.
  const Case cases[] = {
      {"#define X 5\nX,X,\"X\"\n", "\n5,5,\"X\"\n"},
      {"#define S(a) #a\nS(hi)\n", "\n\"hi\"\n"},
      {"#define X X+1\nX\n", "\nX+1\n"},
      {"#define P(a,b) a-b\nP(1,2)\n", "\n1-2\n"},
      {"#define E() empty\nE()\n", "\nempty\n"},
      {"#define C(a,b) a##b\nC(x,y)\n", "\nxy\n"},
      {"#define F(x) <x>\nF((a,b))\nF(\"a,b\")\n", "\n<(a,b)>\n<\"a,b\">\n"},
      {"#define A 1\n#define F(x) [x]\nF(A)\n", "\n\n[1]\n"},
      {"#define B 2\n#define A B B\nA\n", "\n\n2 2\n"},
      // Macros compare with case, and the body keeps its string literals.
      {"#define x 1\nX,x\n", "\nX,1\n"},
      {"#define Q \"X\" X\n#define X 9\nQ\n", "\n\n\"X\" 9\n"},
      {"#define X 1\n#define X 2\nX\n", "\n\n2\n"},
      {"#define X 1\n#undef X\nX\n", "\n\nX\n"},
      {"#define X 1 // note\nX\n", "\n1 \n"},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

TEST(Preproc, ALoneHashIsAnUnknownDirective) {
  // The directive's name must follow "#" directly; blanks after it name none.
  const Result r = Preprocess("#define X 7\n  #  \n");
  EXPECT_FALSE(r.ok);
  // The unknown directive stops the whole run, so ok is false and Error holds the code.
  EXPECT_EQ(r.error, Preproc::kErrUnknownDirective);
}

TEST(Preproc, BuiltInNamesGiveTheFileAndTheLine) {
  // __LINE__ counts from 0 on the first line, and __FILE__ gives the name handed to Process, in
  // quotes.
  EXPECT_EQ("0\n1\n\"main\"\n", Text("__LINE__\n__LINE__\n__FILE__\n"));
}

TEST(Preproc, FaultyMacroCallsAreRecordedAndTheFileGoesOn) {
  // A faulty call leaves only the macro's name and drops its arguments; the code is recorded and
  // the run still succeeds. "F( )" holds one blank argument, so it expands with recorded 0. A file
  // that ends inside the arguments loses everything after the name.
  struct ErrorCase {
    const char* input;
    const char* output;
    int recorded;
  } cases[] = {
      // The token after a name without "(" is kept: the line end stays.
      {"#define F(a) [a]\nK,F\nL,F;x\n", "\nK,F\nL,F;x\n", Preproc::kErrMissingArguments},
      {"#define F(a,b) [a]\nF(1)\n", "\nF\n", Preproc::kErrMissingArguments},
      // "()" gives no arguments at all.
      {"#define F(a) [a]\nF()\n", "\nF\n", Preproc::kErrMissingArguments},
      {"#define F(a) [a]\nF( )\n", "\n[ ]\n", 0},
      {"#define F(a) [a]\nF(1,2)\n", "\nF\n", Preproc::kErrTooManyArguments},
      {"#define F(a) [a]\nF(1,\n2", "\nF", Preproc::kErrEndInArguments},
  };
  for (const ErrorCase& c : cases) {
    Result r = Preprocess(c.input);
    EXPECT_TRUE(r.ok) << c.input;
    EXPECT_EQ(c.output, r.text) << c.input;
    EXPECT_EQ(c.recorded, r.recorded) << c.input;
  }
}

TEST(Preproc, LaterCallsWorkAfterARecordedError) {
  // F's bad call is recorded, yet G still expands and F stays defined for #ifdef, so y comes out.
  Result r = Preprocess("#define F(a) [a]\n#define G(a) <a>\nF\nG(x)\n#ifdef F\ny\n#endif\n");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(Preproc::kErrMissingArguments, r.recorded);
  EXPECT_EQ("\n\nF\n<x>\n\ny\n\n", r.text);
}

TEST(Preproc, DirectivesFailWithTheirErrorCodes) {
  struct ErrorCase {
    const char* input;
    int error;
  } cases[] = {
      {"#DEFINE X 1\n", Preproc::kErrUnknownDirective},
      {"# define X 1\n", Preproc::kErrUnknownDirective},
      {"#pragma once\n", Preproc::kErrUnknownDirective},
      {"x\n#\n", Preproc::kErrUnknownDirective},
      {"#else\n", Preproc::kErrBranchEnd},
      {"#endif\n", Preproc::kErrBranchEnd},
      {"#ifdef\n#endif\n", Preproc::kErrNoIdentifier},
      {"#ifndef \"x\"\n#endif\n", Preproc::kErrNoIdentifier},
      {"#undef 5\n", Preproc::kErrNoIdentifier},
      {"#define F(a b) x\n", Preproc::kErrParameterList},
      {"#define F(a\n", Preproc::kErrParameterList},
      {"#include file.csv\n", Preproc::kErrIncludeSyntax},
      {"#ifdef A\n#else\n#else\n#endif\n", Preproc::kErrSecondElse},
      {"#ifdef A\nx\n", Preproc::kErrEndInBranch},
      {"#ifndef A\nx\n#else\ny\n", Preproc::kErrEndInBranch},
  };
  for (const ErrorCase& c : cases) {
    Result r = Preprocess(c.input);
    EXPECT_FALSE(r.ok) << c.input;
    EXPECT_EQ(c.error, r.error) << c.input;
  }
}

TEST(Preproc, DirectiveMayFollowBlanksAtTheLineStart) {
  // Blanks and tabs before "#" are allowed, unlike blanks after it.
  EXPECT_EQ("\n1\n", Text("  \t#define X 1\nX\n"));
}

TEST(Preproc, HashInsideAStringLiteralIsNoDirective) {
  // The "#" starts a line but lies inside an open string literal, so it stays plain text.
  EXPECT_EQ("K,\"a\n#pragma\"\n", Text("K,\"a\n#pragma\"\n"));
}

TEST(Preproc, ConditionalTakesOneBranch) {
  const std::string text = "#ifdef A\nx\n#else\ny\n#endif\nz\n";
  // A skipped run, from the directive that starts it to the one that ends it, comes out as one
  // line feed. Here "#ifdef A", "x" and "#else" give a single one, so line counts are not kept
  // across skipped text.
  EXPECT_EQ("\ny\n\nz\n", Text(text));
  EXPECT_EQ("\n\nx\n\nz\n", Text("#define A\n" + text));
  EXPECT_EQ("\n\ny\n\nz\n", Text("#define A\n#ifndef A\nx\n#else\ny\n#endif\nz\n"));
  EXPECT_EQ("\nz\n", Text("#ifdef A\nx\n#endif\nz\n"));
}

TEST(Preproc, SkippedBranchCarriesNothingOut) {
  // No define, undef or include runs in a skipped branch.
  Result r = Preprocess(
      "#ifdef A\n#define X 1\n#undef Y\n#include \"missing\"\n#endif\n#define Y 2\nX,Y\n");
  EXPECT_TRUE(r.ok);
  // The include in the skipped branch is never opened, so the run succeeds; Y's later define gives
  // 2 and X stays as written.
  EXPECT_NE(std::string::npos, r.text.find("X,2")) << r.text;
}

TEST(Preproc, ConditionalsNestedInASkippedBranchAreTracked) {
  const std::string text =
      "#ifdef A\n"
      "#ifdef B\nb\n#else\nc\n#endif\n"
      "d\n"
      "#else\ne\n#endif\nf\n";
  // Line feeds are removed, so only which text lines survive is compared.
  auto words = [](const std::string& s) {
    std::string w;
    for (char c : s)
      if (c != '\n') w += c;
    return w;
  };
  EXPECT_EQ("ef", words(Text(text)));
  EXPECT_EQ("cdf", words(Text("#define A\n" + text)));
  EXPECT_EQ("bdf", words(Text("#define A\n#define B\n" + text)));
  // A lone double quote on a skipped directive line does not hide the endif.
  EXPECT_EQ("ok", words(Text("#ifdef A\n#define Q \"\n#endif\nok\n")));
}

TEST(Preproc, IncludedFilesShareTheMacrosAndRestoreTheLine) {
  MemoryEntries entries;
  entries.files["defs"] = "#define X 7\n__FILE__,__LINE__\n";
  Result r = Preprocess("a\n#include \"defs\"\nX,__LINE__,__FILE__\n", entries);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ("a\n\n\"defs\",1\n\n7,2,\"main\"\n", r.text);

  entries.files["sub\\inner"] = "#include \"leaf\"\n";
  entries.files["sub\\leaf"] = "leaf\n";
  // The angle-bracket form resolves like quotes: "leaf" included from sub\inner is looked up as
  // sub\leaf.
  r = Preprocess("#include <sub\\inner>\n", entries);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_NE(std::string::npos, r.text.find("leaf")) << r.text;
}

TEST(Preproc, ElseOrEndifOfAnIncludedFileEndsNoOuterConditional) {
  MemoryEntries entries;
  entries.files["stray"] = "#endif\n";
  // Branches are tracked per file: the #endif in stray has no branch of its own and fails, even
  // though main has one open.
  Result r = Preprocess("#ifndef A\n#include \"stray\"\nx\n#endif\n", entries);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Preproc::kErrBranchEnd, r.error);
}

TEST(Preproc, MissingIncludeFailsWithError1) {
  CapturingAppFrame log;
  Result r = Preprocess("#include \"nothere.csv\"\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Preproc::kErrCannotInclude, r.error);
  // The preprocessor logs these two lines itself; the "Preprocessor failed" line comes only from
  // the hook.
  EXPECT_EQ((std::vector<std::string>{"Include file nothere.csv not found.",
                                      "Cannot include file nothere.csv"}),
            log.lines);
}

TEST(Preproc, IncludeResolvesAgainstTheIncludingFilesDirectory) {
  MemoryEntries entries;
  // Relative names are joined to the including file's directory "dir\". A name starting with one
  // slash or backslash loses it and is taken from the top, while a leading double backslash is
  // kept whole.
  entries.files["dir\\main"] =
      "#include \"near\"\n#include \"\\top\"\n#include \"/slash\"\n#include "
      "\"\\\\srv\\unc\"\n";
  for (const char* name : {"dir\\near", "top", "slash", "\\\\srv\\unc"})
    entries.files[name] = std::string(name) + "\n";
  BankPreprocessor preproc(entries);
  QOStrStream out;
  ASSERT_TRUE(preproc.Process(out, "dir\\main")) << preproc.Error();
  EXPECT_EQ("dir\\near\n\ntop\n\nslash\n\n\\\\srv\\unc\n\n", std::string(out.Data(), out.Length()));

  // The outermost name is taken as given; a forward slash also separates.
  entries.files["/abs/main"] = "#include \"x\"\n";
  entries.files["/abs/x"] = "x\n";
  QOStrStream out2;
  // Here "x" is looked up as /abs/x.
  EXPECT_TRUE(preproc.Process(out2, "/abs/main")) << preproc.Error();

  CapturingAppFrame log;
  // An empty name fails an assertion that is logged rather than fatal, and the result is empty.
  EXPECT_EQ("", preproc.ResolveIncludePath(""));
  ASSERT_EQ(1u, log.lines.size());
  EXPECT_NE(std::string::npos, log.lines[0].find(": Assertion failed 'filename.GetLength() > 0'"));
}

TEST(Preproc, RunawayInputEndsWithError13) {
  MemoryEntries entries;
  // A file that includes itself nests until the depth limit ends the run.
  entries.files["self"] = "x\n#include \"self\"\n";
  Result r = Preprocess("#include \"self\"\n", entries);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Preproc::kErrTooDeep, r.error);

  // Each level doubles the text.
  std::string bomb = "#define A0 x\n";
  // A39 would expand to 2^39 copies of x; with the limit at 65536 the run fails with kErrTooDeep
  // instead.
  for (int i = 1; i < 40; ++i)
    bomb += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" +
            std::to_string(i - 1) + "\n";
  bomb += "A39\n";
  r = Preprocess(bomb, MemoryEntries(), 64 << 10);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Preproc::kErrTooDeep, r.error);

  // Each level doubles the work but makes no text at all.
  std::string silent = "#define E0\n";
  // E0 is empty, so E39 would need 2^39 expansions yet make no text; the limit still stops it.
  for (int i = 1; i < 40; ++i)
    silent += "#define E" + std::to_string(i) + " E" + std::to_string(i - 1) + " E" +
              std::to_string(i - 1) + "\n";
  silent += "E39\n";
  r = Preprocess(silent, MemoryEntries(), 64 << 10);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Preproc::kErrTooDeep, r.error);

  std::string deep;
  // 1000 nested #ifndef that are never closed fail with kErrTooDeep, not with the open-branch
  // code.
  for (int i = 0; i < 1000; ++i) deep += "#ifndef A\n";
  r = Preprocess(deep);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Preproc::kErrTooDeep, r.error);

  std::string calls = "#define F(a) a\n";
  // 1000 calls nested in each other's arguments make the run fail with kErrTooDeep, not merely
  // record an error.
  for (int i = 0; i < 1000; ++i) calls += "F(";
  r = Preprocess(calls);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Preproc::kErrTooDeep, r.error);
}

TEST(Preproc, LineDirectivesMarkEachFile) {
  MemoryEntries entries;
  entries.files["main"] = "a\n#include \"inc\"\nb\n";
  entries.files["inc"] = "i\n";
  BankPreprocessor preproc(entries, 1);
  QOStrStream out;
  ASSERT_TRUE(preproc.Process(out, "main"));
  EXPECT_EQ("#line 1 \"main\"\na\n#line 1 \"inc\"\ni\n#line 2 \"main\"\n\nb\n",
            std::string(out.Data(), out.Length()));
}

}  // namespace
