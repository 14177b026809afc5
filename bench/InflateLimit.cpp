// What one core can do at best for a gzip-packed tree: each member is read
// whole, inflated by zlib, its CRC-32 computed and the bytes written, with
// nothing else (no package, no journal, no progress). The installer's times
// are set against this.
//   inflate-limit SOURCE DESTINATION    (SOURCE: a tree of NAME.gz files;
//                                         DESTINATION gets NAME, same folders)
#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> input, output(1 << 20);

bool InflateOne(const std::string& from, const std::string& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  input.clear();
  unsigned char block[1 << 16];
  for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
    input.insert(input.end(), block, block + n);
  std::fclose(in);
  FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) return false;
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return std::fclose(out), false;
  z.next_in = input.data();
  z.avail_in = static_cast<uInt>(input.size());
  uLong crc = crc32(0, nullptr, 0);
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = output.data();
    z.avail_out = static_cast<uInt>(output.size());
    status = inflate(&z, Z_NO_FLUSH);
    const size_t got = output.size() - z.avail_out;
    crc = crc32(crc, output.data(), static_cast<uInt>(got));
    if (std::fwrite(output.data(), 1, got, out) != got) status = Z_ERRNO;
  }
  inflateEnd(&z);
  // The member's own trailer holds the CRC; asking for it keeps the pass honest.
  const bool ok = status == Z_STREAM_END && z.adler == crc;
  return std::fclose(out) == 0 && ok;
}

bool InflateTree(const std::string& from, const std::string& to) {
  if (mkdir(to.c_str(), 0755) != 0 && errno != EEXIST) return false;
  DIR* dir = opendir(from.c_str());
  if (!dir) return false;
  bool ok = true;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    const std::string path = from + "/" + name;
    if (stat(path.c_str(), &info) != 0)
      ok = false;
    else if (S_ISDIR(info.st_mode))
      ok = InflateTree(path, to + "/" + name);
    else if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0)
      ok = InflateOne(path, to + "/" + name.substr(0, name.size() - 3));
    if (!ok) break;
  }
  closedir(dir);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: inflate-limit SOURCE DESTINATION\n", stderr);
    return 2;
  }
  if (!InflateTree(argv[1], argv[2])) {
    std::fputs("inflate-limit: failed\n", stderr);
    return 1;
  }
  return 0;
}
