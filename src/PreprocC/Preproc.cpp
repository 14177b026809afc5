#include "PreprocC/Preproc.h"

#include <cstdio>
#include <cstring>

#include "Common/AppFrame.h"

namespace {
// Macro names compare with case; the table starts with 15 buckets.
constexpr int kMacroBuckets = 15;
constexpr int kMaxTokenText = 127;
constexpr size_t kMaxIncludeName = 127;

struct Keyword {
  const char* word;
  int32_t code;
};
const Keyword kKeywords[] = {
    {"include", Preproc::kTokInclude}, {"define", Preproc::kTokDefine},
    {"ifdef", Preproc::kTokIfdef},     {"ifndef", Preproc::kTokIfndef},
    {"else", Preproc::kTokElse},       {"endif", Preproc::kTokEndif},
    {"undef", Preproc::kTokUndef},
};

int32_t CharToken(int c) {
  switch (c) {
    case '(':
      return Preproc::kTokOpen;
    case ')':
      return Preproc::kTokClose;
    case ',':
      return Preproc::kTokComma;
    case '\n':
      return Preproc::kTokLineEnd;
    case '"':
      return Preproc::kTokQuote;
    case '<':
      return Preproc::kTokLess;
    case '>':
      return Preproc::kTokGreater;
    default:
      return Preproc::kTokOther;
  }
}

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsWordChar(int c) { return IsLetter(c) || (c >= '0' && c <= '9'); }
// Codes 1 to 32 other than the line feed.
bool IsBlank(int c) { return c >= 1 && c <= 32 && c != '\n'; }
}  // namespace

// Where characters come from: the stream of a file, or the body of a macro
// being expanded. Each source keeps its own push-back stack and its own count
// of line continuations not yet made up for.
struct Preproc::CharSource {
  QIStream* stream = nullptr;
  const std::string* text = nullptr;
  size_t pos = 0;
  int pushed[8];
  int pushCount = 0;
  int pendingContinuations = 0;

  int Raw() {
    if (pushCount > 0) return pushed[--pushCount];
    if (stream) return stream->Get();
    if (text && pos < text->size()) return static_cast<unsigned char>((*text)[pos++]);
    return -1;
  }
};

Preproc::Preproc() : macros_(kMacroBuckets, NameCase::Exact) {}
Preproc::~Preproc() = default;

// ---------------------------------------------------------------- characters

int Preproc::ReadChar() {
  for (;;) {
    int c = source_->Raw();
    if (c == '\r') continue;
    if (c != '\\') return c;
    int d = source_->Raw();
    while (d == '\r') d = source_->Raw();
    if (d == '\n') {
      // Joined lines: the line break is made up for at the next line end.
      ++source_->pendingContinuations;
      continue;
    }
    PushBack(d);
    return '\\';
  }
}

void Preproc::PushBack(int c) {
  if (c < 0) return;
  // The tokenizer never looks more than two characters ahead.
  if (source_->pushCount < static_cast<int>(sizeof(source_->pushed) / sizeof(int)))
    source_->pushed[source_->pushCount++] = c;
}

void Preproc::SkipBlanks() {
  int c = ReadChar();
  while (IsBlank(c)) c = ReadChar();
  PushBack(c);
}

void Preproc::DropToLineEnd() {
  int c = ReadChar();
  while (c != '\n' && c >= 0) c = ReadChar();
  PushBack(c);
}

void Preproc::SkipBlockComment(QOStream* out) {
  int previous = 0;
  for (;;) {
    int c = ReadChar();
    if (c < 0) return;
    if (c == '\n') {
      // Keeps the line numbers of everything after the comment.
      Write(out, "\n", 1);
      ++line_;
      NewLine();
    }
    if (previous == '*' && c == '/') return;
    previous = c;
  }
}

void Preproc::FlushContinuations(QOStream* out) {
  int n = source_->pendingContinuations;
  source_->pendingContinuations = 0;
  for (int i = 0; i < n; ++i) {
    Write(out, "\n", 1);
    ++line_;
    NewLine();
  }
}

// -------------------------------------------------------------------- tokens

void Preproc::Next() {
  textLength_ = 0;
  int c = ReadChar();
  if (c < 0) {
    token_ = kTokEnd;
  } else if (IsLetter(c)) {
    text_[textLength_++] = static_cast<char>(c);
    for (;;) {
      int d = ReadChar();
      if (!IsWordChar(d) || textLength_ >= kMaxTokenText) {
        PushBack(d);
        break;
      }
      text_[textLength_++] = static_cast<char>(d);
    }
    text_[textLength_] = 0;
    token_ = kTokIdentifier;
    for (const Keyword& k : kKeywords)
      if (std::strcmp(text_, k.word) == 0) token_ = k.code;
  } else if (c == '#') {
    text_[textLength_++] = '#';
    int d = ReadChar();
    if (d == '#') {
      text_[textLength_++] = '#';
      token_ = kTokPaste;
    } else {
      PushBack(d);
      token_ = kTokHash;
    }
  } else if (c == '/' || c == '\\') {
    text_[textLength_++] = static_cast<char>(c);
    token_ = kTokOther;
    int d = ReadChar();
    if (c == '/' && d == '/') {
      text_[textLength_++] = '/';
      token_ = kTokLineComment;
    } else if (c == '/' && d == '*') {
      text_[textLength_++] = '*';
      token_ = kTokBlockComment;
    } else {
      PushBack(d);
    }
  } else {
    text_[textLength_++] = static_cast<char>(c);
    token_ = CharToken(c);
  }
  text_[textLength_] = 0;
  if (token_ == kTokLineEnd) {
    ++line_;
    NewLine();
  }
}

bool Preproc::IsBlankToken() const {
  return token_ == kTokOther && textLength_ == 1 && IsBlank(static_cast<unsigned char>(text_[0]));
}

void Preproc::Write(QOStream* out, const char* text, size_t n) {
  if (out && n > 0) out->Write(text, static_cast<int32_t>(n));
}

// ------------------------------------------------------------------- process

bool Preproc::Process(QOStream& out, const char* name) {
  output_ = &out;
  line_ = 0;
  error_ = 0;
  fileName_ = SharedString(name ? name : "");
  if (depth_ == 0) expanded_ = work_ = 0;
  if (depth_ >= kMaxDepth) {
    error_ = kErrTooDeep;
    return false;
  }
  std::unique_ptr<QIStream> stream = OpenInclude(fileName_.Text());
  if (!stream) {
    GAppFrame()->LogF("Cannot include file %s", fileName_.Text());
    error_ = kErrCannotInclude;
    return false;
  }
  CharSource source;
  source.stream = stream.get();
  CharSource* outerSource = source_;
  source_ = &source;
  ++depth_;
  token_ = kTokFileStart;
  textLength_ = 0;
  text_[0] = 0;
  NewLine();
  bool ok = MainLoop(&out);
  --depth_;
  // An else or endif that ends this file's text ends no conditional of the
  // file that included it: the failure is the whole file's.
  if (!ok) branchEnded_ = false;
  source_ = outerSource;
  CloseInclude(std::move(stream));
  return ok;
}

// The main loop. Without out, the text of a skipped conditional branch is read
// and dropped. Returns true at the end of the input, false when a directive
// fails or an else or endif line ends the branch (error 6).
bool Preproc::MainLoop(QOStream* out) {
  bool inString = false;
  for (;;) {
    if (token_ == kTokEnd) return true;
    if (inString) {
      // Nothing is recognized inside a string literal.
      Write(out, text_, textLength_);
      if (token_ == kTokQuote) inString = false;
      Next();
      continue;
    }
    switch (token_) {
      case kTokFileStart:
      case kTokLineEnd: {
        bool lineEnd = token_ == kTokLineEnd;
        FlushContinuations(out);
        SkipBlanks();
        Next();
        if (lineEnd) Write(out, "\n", 1);
        if (token_ == kTokHash && !Directive(out)) return false;
        continue;
      }
      case kTokLineComment:
        DropToLineEnd();
        Next();
        continue;
      case kTokBlockComment:
        SkipBlockComment(out);
        Next();
        continue;
      case kTokIdentifier:
        if (out) {
          std::string expansion;
          if (!ExpandIdentifier(expansion)) return false;
          expanded_ += expansion.size();
          if (OverLimit(expanded_)) return false;
          Write(out, expansion.data(), expansion.size());
        } else {
          Next();
        }
        continue;
      case kTokQuote:
        inString = true;
        Write(out, text_, textLength_);
        Next();
        continue;
      default:
        Write(out, text_, textLength_);
        Next();
        continue;
    }
  }
}

// At the "#" that starts a line. Leaves the token after the directive for the
// main loop; false when the directive fails or ends a branch.
bool Preproc::Directive(QOStream* out) {
  Next();  // the directive name follows "#" directly
  int32_t directive = token_;
  switch (directive) {
    case kTokInclude:
    case kTokDefine:
    case kTokUndef:
      if (!out) return DropDirectiveLine();
      SkipBlanks();
      Next();
      if (directive == kTokInclude) return DoInclude(out);
      if (directive == kTokDefine) return DoDefine(out);
      if (token_ != kTokIdentifier) {
        error_ = kErrNoIdentifier;
        return false;
      }
      macros_.Remove(text_);
      Next();
      return true;
    case kTokIfdef:
    case kTokIfndef:
      SkipBlanks();
      Next();
      return DoConditional(out, directive == kTokIfdef);
    case kTokElse:
    case kTokEndif:
      error_ = kErrBranchEnd;
      branchEnded_ = true;
      return false;
    default:
      error_ = kErrUnknownDirective;
      return false;
  }
}

// In a skipped branch a directive is not carried out; the rest of its line is
// dropped without looking for string literals, so that a lone double quote in
// it cannot swallow the lines that end the branch.
bool Preproc::DropDirectiveLine() {
  while (token_ != kTokLineEnd && token_ != kTokEnd) {
    if (token_ == kTokBlockComment) SkipBlockComment(nullptr);
    Next();
  }
  return true;
}

bool Preproc::DoDefine(QOStream* out) {
  DefineSymb macro;
  macro.name = TokenText();
  Next();
  if (token_ == kTokOpen) {
    macro.functionLike = 1;
    Next();
    while (token_ == kTokIdentifier) {
      macro.parameters.push_back(TokenText());
      Next();
      if (token_ != kTokComma) break;
      Next();
    }
    if (token_ != kTokClose) {
      error_ = kErrParameterList;
      return false;
    }
    SkipBlanks();
    Next();
  }
  if (IsBlankToken()) {
    SkipBlanks();
    Next();
  }
  while (token_ != kTokLineEnd && token_ != kTokEnd) {
    if (token_ == kTokLineComment) {
      DropToLineEnd();
    } else if (token_ == kTokBlockComment) {
      SkipBlockComment(out);
    } else if (token_ != kTokContinuation) {
      macro.body.append(text_, textLength_);
    }
    Next();
  }
  macros_.InsertOrReplace(std::move(macro));
  return true;
}

bool Preproc::DoInclude(QOStream* out) {
  if (token_ != kTokQuote && token_ != kTokLess) {
    error_ = kErrIncludeSyntax;
    return false;
  }
  const int close = token_ == kTokQuote ? '"' : '>';
  const int32_t closeToken = token_ == kTokQuote ? kTokQuote : kTokGreater;
  std::string name;
  for (;;) {
    int c = ReadChar();
    if (c < 0 || c == '\n' || c == close) {
      PushBack(c);
      break;
    }
    if (name.size() < kMaxIncludeName) name += static_cast<char>(c);
  }
  const int32_t savedLine = line_;
  const SharedString savedName = fileName_;
  const bool ok = Process(*out, name.c_str());
  line_ = savedLine;
  fileName_ = savedName;
  output_ = out;
  if (!ok) return false;
  Next();
  // A name cut short by the line end has no closing character to skip.
  if (token_ == closeToken) Next();
  return true;
}

// At the token after ifdef or ifndef. Conditionals inside a skipped branch are
// followed too, so that their else and endif lines end only themselves.
bool Preproc::DoConditional(QOStream* out, bool wantDefined) {
  bool condition = false;
  if (out) {
    if (token_ != kTokIdentifier) {
      error_ = kErrNoIdentifier;
      return false;
    }
    condition = macros_.Find(text_) ? wantDefined : !wantDefined;
    Next();
  } else {
    DropDirectiveLine();
  }
  if (depth_ >= kMaxDepth) {
    error_ = kErrTooDeep;
    return false;
  }
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  } guard(depth_);

  if (MainLoop(condition ? out : nullptr)) return false;  // end of input: error 0
  if (error_ != kErrBranchEnd || !branchEnded_) return false;
  branchEnded_ = false;
  error_ = 0;
  if (token_ == kTokElse) {
    Next();
    if (MainLoop(condition ? nullptr : out)) return false;
    if (error_ != kErrBranchEnd || !branchEnded_) return false;
    branchEnded_ = false;
    error_ = 0;
  }
  if (token_ == kTokEndif) {
    Next();
    return true;
  }
  error_ = kErrSecondElse;
  return false;
}

// ----------------------------------------------------------------- expansion

bool Preproc::OverLimit(size_t size) {
  if (size <= expansionLimit_) return false;
  error_ = kErrTooDeep;
  return true;
}

const std::string* Preproc::FindParameter(const char* name) const {
  for (const MacTableList* frame = frames_; frame; frame = frame->next)
    for (const MacroParam& p : frame->params)
      if (p.name == name) return &p.text;
  return nullptr;
}

// Appends the expansion of the identifier in hand to result and leaves the
// next token to look at in hand. False only on a fatal error.
bool Preproc::ExpandIdentifier(std::string& result) {
  if (std::strcmp(text_, "__FILE__") == 0) {
    result += '"';
    result += fileName_.Text();
    result += '"';
    Next();
    return true;
  }
  if (std::strcmp(text_, "__LINE__") == 0) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(line_));
    result += number;
    Next();
    return true;
  }
  if (const std::string* argument = FindParameter(text_)) {
    result += *argument;
    Next();
    return !OverLimit(result.size());
  }
  DefineSymb* macro = macros_.Find(text_);
  if (!macro || macro->inUse > 0) {
    result.append(text_, textLength_);
    Next();
    return true;
  }
  // Expansions that produce little text can still take unbounded time.
  if (depth_ >= kMaxDepth || ++work_ > expansionLimit_) {
    error_ = kErrTooDeep;
    return false;
  }
  // The table does not change while a body is expanded (definitions happen
  // only between lines), so the entry stays in place.
  DefineSymb& call = *macro;
  MacTableList frame;
  if (call.functionLike) {
    Next();
    int32_t recorded = 0;
    std::vector<std::string> args;
    if (token_ != kTokOpen) {
      // The token after the name is no part of a call: it stays for the caller.
      recorded = kErrMissingArguments;
    } else {
      ++depth_;
      const bool ok = ReadArguments(args);
      --depth_;
      if (!ok) return false;
      if (token_ == kTokEnd) {
        recorded = kErrEndInArguments;
      } else if (args.size() > call.parameters.size()) {
        recorded = kErrTooManyArguments;
      } else if (args.size() < call.parameters.size()) {
        recorded = kErrMissingArguments;
      }
      if (recorded && token_ == kTokClose) Next();
    }
    if (recorded) {
      // A faulty call is copied as its name; the text of the call is dropped
      // and the file goes on.
      recordedError_ = recorded;
      result += call.name;
      return true;
    }
    for (size_t i = 0; i < args.size(); ++i)
      frame.params.push_back(MacroParam{call.parameters[i], std::move(args[i])});
  }
  frame.next = frames_;
  ++call.inUse;
  frames_ = &frame;
  ++depth_;
  const bool ok = ExpandBody(call, result);
  --depth_;
  frames_ = frame.next;
  --call.inUse;
  if (!ok) return false;
  Next();
  return true;
}

// At the "(" of a call. Reads the arguments up to the matching ")" (left in
// hand) or the end of the input.
bool Preproc::ReadArguments(std::vector<std::string>& args) {
  std::string current;
  bool sawComma = false;
  bool inString = false;
  int nesting = 0;
  Next();
  for (;;) {
    if (token_ == kTokEnd) break;
    if (inString) {
      current.append(text_, textLength_);
      if (token_ == kTokQuote) inString = false;
      Next();
    } else if (token_ == kTokIdentifier) {
      if (!ExpandIdentifier(current)) return false;
    } else {
      if (token_ == kTokClose && nesting == 0) break;
      if (token_ == kTokComma && nesting == 0) {
        args.push_back(std::move(current));
        current.clear();
        sawComma = true;
        Next();
        continue;
      }
      if (token_ == kTokQuote) inString = true;
      if (token_ == kTokOpen) ++nesting;
      if (token_ == kTokClose) --nesting;
      current.append(text_, textLength_);
      Next();
    }
    if (OverLimit(current.size())) return false;
  }
  // "()" has no arguments at all.
  if (sawComma || !current.empty()) args.push_back(std::move(current));
  return true;
}

// Tokenizes the body like a file and appends its expansion: string literals
// as they are, "#" and "##" dropped, an identifier right after "#" quoted.
bool Preproc::ExpandBody(const DefineSymb& macro, std::string& result) {
  CharSource body;
  body.text = &macro.body;
  CharSource* outerSource = source_;
  const int32_t savedToken = token_;
  char savedText[sizeof text_];
  std::memcpy(savedText, text_, sizeof text_);
  const int savedLength = textLength_;
  source_ = &body;

  bool ok = true;
  bool inString = false;
  bool afterHash = false;
  Next();
  while (token_ != kTokEnd) {
    if (++work_ > expansionLimit_) {
      error_ = kErrTooDeep;
      ok = false;
      break;
    }
    const bool quoteThis = afterHash;
    afterHash = false;
    if (inString) {
      result.append(text_, textLength_);
      if (token_ == kTokQuote) inString = false;
      Next();
    } else if (token_ == kTokHash) {
      afterHash = true;
      Next();
    } else if (token_ == kTokPaste) {
      Next();
    } else if (token_ == kTokIdentifier) {
      if (quoteThis) result += '"';
      if (!ExpandIdentifier(result)) {
        ok = false;
        break;
      }
      if (quoteThis) result += '"';
    } else {
      if (token_ == kTokQuote) inString = true;
      result.append(text_, textLength_);
      Next();
    }
    if (OverLimit(result.size())) {
      ok = false;
      break;
    }
  }

  source_ = outerSource;
  token_ = savedToken;
  std::memcpy(text_, savedText, sizeof text_);
  textLength_ = savedLength;
  return ok;
}
