/*
 * Gives each TempDir object its own new directory under the system temporary folder, named from a
 * steady-clock count and a process-wide counter. File joins a relative path after turning either
 * separator into the platform's. Write and Read move raw bytes through UTF-8 paths. The destructor
 * grants owner permissions through the whole tree and then removes it, ignoring every error.
 */
#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
std::string Normalize(std::string relative) {
#ifdef _WIN32
  for (auto& c : relative)
    if (c == '/') c = '\\';
#else
  for (auto& c : relative)
    if (c == '\\') c = '/';
#endif
  return relative;
}
}  // namespace

TempDir::TempDir() {
  // Separates two directories created within the same clock tick.
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path p = fs::temp_directory_path() /
               ("gs-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  // This overload throws when the directory cannot be made, so a test never runs without one.
  fs::create_directories(p);
  path_ = p.string();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files would block removal on Windows.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& relative) const {
#ifdef _WIN32
  return path_ + "\\" + Normalize(relative);
#else
  return path_ + "/" + Normalize(relative);
#endif
}

std::string TempDir::Write(const std::string& relative, const std::string& bytes) const {
  std::string full = File(relative);
  // Names are UTF-8, as everywhere in the project (on Windows a narrow
  // path would be read in the code page).
  const fs::path path = fs::u8path(full);
  fs::create_directories(path.parent_path());
  // trunc replaces any existing content, so a rewritten file is never longer than its new bytes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(fs::u8path(File(relative)), std::ios::binary);
  std::ostringstream s;
  // When the file cannot be opened, nothing is inserted and an empty string is returned.
  s << in.rdbuf();
  return s.str();
}
