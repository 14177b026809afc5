#pragma once
// The C-like text preprocessor that every string-table file passes through:
// brings the text to UTF-8, removes comments outside string literals, inlines
// included files, and expands macros made with the define directive.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Containers/NameHashTable.h"
#include "PreprocC/EntrySource.h"
#include "QStream/QStream.h"
#include "Strings/SharedString.h"

class Preproc {
 public:
  // Token codes.
  enum : int32_t {
    kTokInclude = 0,
    kTokDefine = 1,
    kTokIfdef = 2,
    kTokIfndef = 3,
    kTokElse = 4,
    kTokEndif = 5,
    kTokOpen = 6,
    kTokClose = 7,
    kTokComma = 8,
    kTokHash = 9,
    kTokFileStart = 10,
    kTokLineEnd = 11,
    kTokContinuation = 12,
    kTokLineComment = 13,
    kTokBlockComment = 14,
    kTokIdentifier = 15,
    kTokOther = 16,
    kTokEnd = 17,
    kTokQuote = 18,
    kTokLess = 20,
    kTokGreater = 21,
    kTokPaste = 22,
    kTokUndef = 23,
  };

  // Error codes (Error()).
  enum : int32_t {
    kErrEndInBranch = 0,        // end of input inside a conditional branch
    kErrCannotInclude = 1,      // a file cannot be opened
    kErrIncludeSyntax = 2,      // include not followed by a double quote or "<"
    kErrParameterList = 4,      // define parameter list not closed by ")"
    kErrBranchEnd = 6,          // else or endif outside a conditional
    kErrUnknownDirective = 7,   // "#" at a line start followed by no directive
    kErrEndInArguments = 8,     // end of input in a macro's arguments (recorded only)
    kErrTooManyArguments = 9,   // recorded only
    kErrMissingArguments = 10,  // no "(" or too few arguments (recorded only)
    kErrNoIdentifier = 11,      // ifdef, ifndef or undef without an identifier
    kErrSecondElse = 12,
    // Includes, conditionals or macro calls nested deeper than kMaxDepth, or
    // macro expansion beyond the expansion limit: damaged or hostile input.
    kErrTooDeep = 13,
  };

  // Nesting of includes, conditionals and macro calls, all counted together.
  static constexpr int kMaxDepth = 200;
  static constexpr size_t kDefaultExpansionLimit = 64u << 20;

  struct Symbol {
    std::string name;
  };
  struct DefineSymb : Symbol {
    std::string body;
    int32_t functionLike = 0;
    std::vector<std::string> parameters;  // in order; the position is the index
    int32_t inUse = 0;
  };
  struct MacroParam {
    std::string name;
    std::string text;
  };
  // The arguments of one macro call, linked in front of the enclosing calls'.
  struct MacTableList {
    std::vector<MacroParam> params;
    const MacTableList* next = nullptr;
  };

  Preproc();
  virtual ~Preproc();
  Preproc(const Preproc&) = delete;
  Preproc& operator=(const Preproc&) = delete;

  // Called for every line break read from a file.
  virtual void NewLine() {}
  // A stream over the named file at the point where the preprocessor should
  // start reading, or null (after its own diagnostic) when there is none.
  virtual std::unique_ptr<QIStream> OpenInclude(const char* name) = 0;
  virtual void CloseInclude(std::unique_ptr<QIStream> stream) = 0;

  // Preprocesses one file into out; also runs for included files with the
  // same out, so their macros stay defined.
  bool Process(QOStream& out, const char* name);
  // The error code after a failed Process.
  int32_t Error() const { return error_; }
  // The last of the recorded, non-fatal codes 8, 9 and 10; 0 when none.
  int32_t RecordedError() const { return recordedError_; }
  bool IsDefined(const char* name) const { return macros_.Find(name) != nullptr; }
  // Bytes that macro expansion may produce for one file with its includes;
  // also the number of identifiers and body tokens it may look at.
  void SetExpansionLimit(size_t bytes) { expansionLimit_ = bytes; }

 protected:
  QOStream* Output() const { return output_; }

 private:
  struct CharSource;
  struct MacroKey {
    const char* operator()(const DefineSymb& d) const { return d.name.c_str(); }
  };

  // Characters.
  int ReadChar();
  void PushBack(int c);
  void SkipBlanks();
  void DropToLineEnd();
  void SkipBlockComment(QOStream* out);
  void FlushContinuations(QOStream* out);

  // Tokens.
  void Next();
  bool IsBlankToken() const;
  std::string TokenText() const { return std::string(text_, textLength_); }

  bool MainLoop(QOStream* out);
  bool Directive(QOStream* out);
  bool DropDirectiveLine();
  bool DoDefine(QOStream* out);
  bool DoInclude(QOStream* out);
  bool DoConditional(QOStream* out, bool wantDefined);
  bool ExpandIdentifier(std::string& result);
  bool ReadArguments(std::vector<std::string>& args);
  bool ExpandBody(const DefineSymb& macro, std::string& result);
  const std::string* FindParameter(const char* name) const;
  bool OverLimit(size_t size);

  static void Write(QOStream* out, const char* text, size_t n);

  QOStream* output_ = nullptr;
  NameHashTable<DefineSymb, MacroKey> macros_;
  const MacTableList* frames_ = nullptr;
  int32_t token_ = kTokFileStart;
  char text_[128] = {};
  int textLength_ = 0;
  int32_t line_ = 0;
  SharedString fileName_;
  int32_t error_ = 0;
  int32_t recordedError_ = 0;
  // Set by the else or endif line that ended the current branch.
  bool branchEnded_ = false;
  CharSource* source_ = nullptr;
  int depth_ = 0;
  size_t expanded_ = 0;  // bytes written by macro expansion
  size_t work_ = 0;      // identifiers expanded and body tokens read
  size_t expansionLimit_ = kDefaultExpansionLimit;
};

// A preprocessor that reads included files from a place of its own, resolving
// each name against the directory of the file that includes it.
class IncludePreprocessor : public Preproc {
 public:
  // emitLineDirectives: when not 0, "#line" lines mark where each file's text
  // starts and where the including file's text resumes.
  explicit IncludePreprocessor(int32_t emitLineDirectives)
      : emitLineDirectives_(emitLineDirectives) {}

  void NewLine() override;
  std::unique_ptr<QIStream> OpenInclude(const char* name) override;
  void CloseInclude(std::unique_ptr<QIStream> stream) override;

  // The name resolved against the directory of the innermost file being read.
  std::string ResolveIncludePath(const char* name) const;

 protected:
  virtual bool SourceExists(const std::string& path) = 0;
  virtual std::unique_ptr<QIStream> OpenSource(const std::string& path) = 0;

 private:
  struct IncludeFrame {
    SharedString path;
    int32_t line = 0;
  };
  std::vector<IncludeFrame> includeStack_;
  int32_t emitLineDirectives_;
};

// Reads files through the file functions, which also find files inside
// registered banks.
class FilePreprocessor : public IncludePreprocessor {
 public:
  explicit FilePreprocessor(int32_t emitLineDirectives = 0)
      : IncludePreprocessor(emitLineDirectives) {}

 protected:
  bool SourceExists(const std::string& path) override;
  std::unique_ptr<QIStream> OpenSource(const std::string& path) override;
};

// Reads files from one bank.
class BankPreprocessor : public IncludePreprocessor {
 public:
  BankPreprocessor(IEntrySource& bank, int32_t emitLineDirectives = 0)
      : IncludePreprocessor(emitLineDirectives), bank_(bank) {}

 protected:
  bool SourceExists(const std::string& path) override;
  std::unique_ptr<QIStream> OpenSource(const std::string& path) override;

 private:
  IEntrySource& bank_;
};
