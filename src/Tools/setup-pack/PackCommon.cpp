/*
 * Shared helpers for the setup-pack commands: an error printer to stderr, a quoter that turns text
 * into one shell word, and a glob matcher for package paths. The matcher ignores ASCII case and
 * treats '/' and '\' as the same character. It supports *, ? and bracket sets with ranges and '!'
 * or '^' negation.
 */
#include <cstdio>
#include <cstdlib>

#include "Strings/TextUtil.h"
#include "Tools/setup-pack/SetupPack.h"

namespace SetupPack {

void Complain(const std::string& message) {
  std::fprintf(stderr, "setup-pack: %s\n", message.c_str());
}

std::string ShellQuote(const std::string& text) {
#ifdef _WIN32
  // Windows paths hold no double quote.
  return "\"" + text + "\"";
#else
  // POSIX single quotes keep every character literal. An embedded quote closes the string, adds an
  // escaped quote and reopens it, so it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

namespace {

char Fold(char c) {
  if (c == '/') return '\\';
  return LowerAscii(c);
}

// Walks the pattern one character at a time and recurses only on '*'. It succeeds only when the
// pattern and the subject run out together.
bool Match(const char* p, const char* s) {
  for (; *p; ++p) {
    switch (*p) {
      case '*':
        while (p[1] == '*') ++p;
        if (!p[1]) return true;
        // Tries the rest of the pattern at each later position of the subject, so "a*b" against
        // "axxb" succeeds when t reaches the final "b".
        for (const char* t = s; *t; ++t)
          if (Match(p + 1, t)) return true;
        return false;
      case '?':
        if (!*s) return false;
        ++s;
        break;
      case '[': {
        const char* q = p + 1;
        const bool negate = *q == '!' || *q == '^';
        if (negate) ++q;
        bool hit = false;
        bool first = true;
        // The first character after '[' or after the negation mark is a member even when it is
        // ']', so "[]a]" matches ']' or 'a'.
        for (; *q && (first || *q != ']'); ++q, first = false) {
          // '-' forms a range only when a character other than ']' follows it, so in "[a-]" the
          // '-' is a plain member.
          if (q[1] == '-' && q[2] && q[2] != ']') {
            hit = hit || (Fold(*s) >= Fold(*q) && Fold(*s) <= Fold(q[2]));
            q += 2;
          } else {
            hit = hit || Fold(*s) == Fold(*q);
          }
        }
        if (!*q) {  // no closing bracket: a plain "["
          if (Fold(*s) != '[') return false;
          ++s;
          break;
        }
        if (!*s || hit == negate) return false;
        ++s;
        // q points at the closing ']', and the loop's ++p steps past it.
        p = q;
        break;
      }
      default:
        if (Fold(*p) != Fold(*s)) return false;
        ++s;
    }
  }
  return !*s;
}

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& path) {
  return Match(pattern.c_str(), path.c_str());
}

}  // namespace SetupPack
