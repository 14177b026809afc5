#include <cstdio>
#include <cstdlib>

#include "Tools/setup-pack/SetupPack.h"

namespace SetupPack {

void Complain(const std::string& message) {
  std::fprintf(stderr, "setup-pack: %s\n", message.c_str());
}

namespace {

char Fold(char c) {
  if (c == '/') return '\\';
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool Match(const char* p, const char* s) {
  for (; *p; ++p) {
    switch (*p) {
      case '*':
        while (p[1] == '*') ++p;
        if (!p[1]) return true;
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
        for (; *q && (first || *q != ']'); ++q, first = false) {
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

bool EndsWithGz(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.size() - dot != 3) return false;
  return Fold(name[dot + 1]) == 'g' && Fold(name[dot + 2]) == 'z';
}

std::string StripGz(const std::string& name) {
  return EndsWithGz(name) ? name.substr(0, name.size() - 3) : name;
}

std::string VolumeFileName(int volume) {
  char text[32];
  std::snprintf(text, sizeof text, "setup%02d.bin", volume);
  return text;
}

bool ParseCrcLine(std::string line, std::string& name, uint32_t& crc) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  const size_t blank = line.find(' ');
  if (blank == std::string::npos) return false;
  name = line.substr(0, blank);
  crc = static_cast<uint32_t>(std::strtoul(line.c_str() + blank + 1, nullptr, 16));
  return true;
}

}  // namespace SetupPack
