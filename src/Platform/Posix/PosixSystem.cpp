#include <limits.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "Platform/FileOps.h"
#include "Platform/Posix/PosixServices.h"

namespace {

// Windows primary-language numbers of the languages the installer knows.
struct LanguageCode {
  const char *code;
  uint16_t primary;
};
constexpr LanguageCode kLanguages[] = {
    {"cs", 5},  {"de", 7},  {"es", 10}, {"fr", 12},
    {"it", 16}, {"pl", 21}, {"ru", 25},
};
constexpr uint16_t kEnglish = 9;
constexpr uint16_t kSublangDefault = 1;

uint16_t MakeLanguageId(uint16_t primary) {
  return static_cast<uint16_t>(primary | (kSublangDefault << 10));
}

// "de_DE.UTF-8", "de@euro", "de" -> "de".
std::string LanguagePart(const std::string &locale) {
  std::string code;
  for (char c : locale) {
    if (!std::isalpha(static_cast<unsigned char>(c)))
      break;
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return code;
}

// The locale that decides the language of messages, by POSIX precedence.
std::string MessageLocale() {
  for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char *value = std::getenv(name);
    if (value && *value)
      return value;
  }
  return std::string();
}

} // namespace

uint64_t PosixSystemInfo::TotalPhysicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0)
    return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

uint16_t PosixSystemInfo::UserDefaultLanguage() {
  std::string code = LanguagePart(MessageLocale());
  for (const auto &language : kLanguages)
    if (code == language.code)
      return MakeLanguageId(language.primary);
  return MakeLanguageId(kEnglish);
}

bool PosixSystemInfo::TempPath(std::string &path) {
  const char *dir = std::getenv("TMPDIR");
  path = (dir && *dir) ? dir : "/tmp/";
  // Callers append names directly, as to the Windows temporary path.
  if (path.back() != '/' && path.back() != '\\')
    path += '/';
  return true;
}

std::string PosixSystemInfo::CurrentDirectory() {
  return FileOps::CurrentDirectory();
}

bool PosixSystemInfo::ChangeCurrentDirectory(const std::string &path) {
  return FileOps::SetCurrentDirectory(path);
}

// %NAME% becomes the variable's value; an unknown name, an empty one ("%%")
// and an unclosed "%" stay as written, as on Windows.
std::string PosixSystemInfo::ExpandEnvironment(const std::string &text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find('%', pos);
    if (open == std::string::npos) {
      out.append(text, pos, std::string::npos);
      break;
    }
    out.append(text, pos, open - pos);
    size_t close = text.find('%', open + 1);
    if (close == std::string::npos) {
      out.append(text, open, std::string::npos);
      break;
    }
    std::string name = text.substr(open + 1, close - open - 1);
    const char *value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value)
      out += value;
    else
      out.append(text, open, close - open + 1);
    pos = close + 1;
  }
  return out;
}

std::string PosixSystemInfo::ModulePath() {
  std::vector<char> buffer(PATH_MAX);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
    return std::string();
  return std::string(buffer.data(), static_cast<size_t>(length));
}
