#include <limits.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "Platform/EnvironmentText.h"
#include "Os/FileOps.h"
#include "Platform/Posix/PosixServices.h"
#include "Platform/Posix/XdgFolders.h"

namespace {

// Windows primary-language numbers of the languages the installer knows.
struct LanguageCode {
  const char *code;
  uint16_t primary;
};
constexpr LanguageCode kLanguages[] = {
    {"cs", 5}, {"de", 7}, {"es", 10}, {"fr", 12}, {"it", 16}, {"pl", 21}, {"ru", 25},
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
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return code;
}

// The locale that decides the language of messages, by POSIX precedence.
std::string MessageLocale() {
  for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char *value = std::getenv(name);
    if (value && *value) return value;
  }
  return std::string();
}

}  // namespace

uint64_t PosixSystemInfo::TotalPhysicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

uint16_t PosixSystemInfo::UserDefaultLanguage() {
  std::string code = LanguagePart(MessageLocale());
  for (const auto &language : kLanguages)
    if (code == language.code) return MakeLanguageId(language.primary);
  return MakeLanguageId(kEnglish);
}

bool PosixSystemInfo::TempPath(std::string &path) {
  const char *dir = std::getenv("TMPDIR");
  path = (dir && *dir) ? dir : "/tmp/";
  // Callers append names directly, as to the Windows temporary path.
  if (path.back() != '/' && path.back() != '\\') path += '/';
  return true;
}

std::string PosixSystemInfo::CurrentDirectory() { return FileOps::CurrentDirectory(); }

bool PosixSystemInfo::ChangeCurrentDirectory(const std::string &path) {
  return FileOps::ChangeDirectory(path);
}

std::string PosixSystemInfo::ExpandEnvironment(const std::string &text) {
  return ExpandPercentVariables(text, [](const std::string &name, std::string &value) {
    const char *found = std::getenv(name.c_str());
    if (found) {
      value = found;
      return true;
    }
    // Scripts install below Program Files, which this system lacks:
    // the user's games folder stands in, never a folder named after
    // the variable.
    if (name.size() == 12 && strncasecmp(name.c_str(), "ProgramFiles", 12) == 0) {
      const char *home = std::getenv("HOME");
      value = home && *home ? std::string(home) + "/Games" : std::string("/opt");
      return true;
    }
    return false;
  });
}

std::string PosixSystemInfo::ModulePath() {
  std::vector<char> buffer(PATH_MAX);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return std::string();
  return std::string(buffer.data(), static_cast<size_t>(length));
}

namespace {
// A folder of this user's alone: a real folder (no link), owned by the
// user, that no one else may write to. Made with those rights when missing.
bool MakeOwnFolder(const std::string &path) {
  ::mkdir(path.c_str(), 0700);
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    return false;
  return (info.st_mode & 022) == 0 || ::chmod(path.c_str(), info.st_mode & ~022u & 07777) == 0;
}
}  // namespace

bool PosixSystemInfo::PrivateStateFolder(std::string &path) {
  const std::string data = XdgFolders::DataHome();
  if (data.empty()) return false;
  // The levels above the data folder are the user's own business; from
  // there down each level is checked.
  for (size_t at = 1; at <= data.size(); ++at)
    if (at == data.size() || data[at] == '/') ::mkdir(data.substr(0, at).c_str(), 0700);
  const std::string base = data + "/game-setup";
  const std::string state = base + "/state";
  if (!MakeOwnFolder(base) || !MakeOwnFolder(state)) return false;
  path = state;
  return true;
}
