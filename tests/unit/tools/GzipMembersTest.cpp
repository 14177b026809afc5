// Large files packed as gzip members on several threads: the members read
// back through the installer's own gzip stream give the file, the combined
// CRC is the file's, and the bytes do not depend on the number of threads.
#include "Tools/setup-pack/GzipMembers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Package/Crc32.h"
#include "QStream/GzStream.h"
#include "support/TempDir.h"

namespace {

using SetupPack::PackJob;

constexpr uint64_t kSmallMember = 64u << 10;  // stands for kMemberBytes

// Text-like bytes that deflate well, with a run of random bytes (media)
// from randomFrom to randomTo.
std::string Payload(size_t n, uint32_t seed, size_t randomFrom = 0, size_t randomTo = 0) {
  static const char* const words[] = {"level ", "map ", "sound ", "the ", "of ", "texture\n"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += words[rng() % 6];
  s.resize(n);
  for (size_t i = randomFrom; i < randomTo && i < n; ++i) s[i] = static_cast<char>(rng());
  return s;
}

// What the installer unpacks from a packed ".gz" entry.
std::string Unpack(const std::string& packed, bool& damaged) {
  QIGzStream gz(new QIStrStream(packed.data(), static_cast<uint32_t>(packed.size())));
  std::string out;
  char buffer[50000];
  for (int32_t got; (got = gz.Read(buffer, sizeof buffer)) > 0;) out.append(buffer, got);
  damaged = gz.IsDamaged();
  return out;
}

// The gzip members in packed, counted by zlib member by member.
int CountMembers(const std::string& packed) {
  int members = 0;
  size_t at = 0;
  std::vector<unsigned char> out(1 << 16);
  while (at < packed.size()) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return -1;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + at));
    z.avail_in = static_cast<uInt>(packed.size() - at);
    int status;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      status = inflate(&z, Z_NO_FLUSH);
    } while (status == Z_OK);
    at += z.total_in;
    inflateEnd(&z);
    if (status != Z_STREAM_END) return -1;
    ++members;
  }
  return members;
}

// What zlib's gzip reader makes of packed: the bytes of its first member,
// empty when the member is damaged or its trailer does not match.
std::string ZlibGunzip(const std::string& packed) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return std::string();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  int status;
  do {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
  } while (status == Z_OK);
  inflateEnd(&z);
  return status == Z_STREAM_END ? out : std::string();
}

// The gzip file zlib's own writer makes, fed 256 KiB at a time.
std::string StreamedGzip(const std::string& data, uint32_t mtime, int level) {
  z_stream z{};
  gz_header header{};
  header.time = mtime;
  header.os = 255;
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  EXPECT_EQ(deflateSetHeader(&z, &header), Z_OK);
  std::string out;
  std::vector<unsigned char> buffer(1 << 18);
  const size_t piece = 1 << 18;
  for (size_t at = 0;;) {
    const size_t n = std::min(piece, data.size() - at);
    const int flush = n < piece ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
    z.avail_in = static_cast<uInt>(n);
    at += n;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

PackJob GzipJob(const TempDir& dir, const std::string& name, const std::string& data) {
  PackJob job;
  job.source = dir.Write("in/" + name, data);
  job.size = data.size();
  job.mtime = 1234567890;
  job.gzip = true;
  job.target = dir.File("out/" + name + ".gz");
  return job;
}

void PackAll(std::vector<PackJob>& jobs, unsigned threads, int level = 9) {
  SetupPack::PackProgress progress;
  const auto crcOnly = [](PackJob& job) { job.crc = 42; };
  SetupPack::RunPackJobs(jobs, level, threads, crcOnly, progress, kSmallMember);
  uint64_t bytes = 0;
  for (const PackJob& job : jobs) bytes += job.size;
  EXPECT_EQ(progress.bytes, bytes);
  EXPECT_EQ(progress.files, jobs.size());
}

TEST(GzipMembers, FileCutIntoMembersUnpacksToItselfWithItsCrc) {
  struct Case {
    const char* what;
    size_t size;
    int members;
  };
  const Case cases[] = {
      {"empty", 0, 1},
      {"one byte", 1, 1},
      {"exactly one member", kSmallMember, 1},
      {"one member and a byte", kSmallMember + 1, 2},
      {"several members and a part", 5 * kSmallMember + 777, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The third member holds random bytes, as media do.
    const std::string data = Payload(c.size, 3, 2 * kSmallMember, 3 * kSmallMember);
    dir.Write("out/.keep", "");
    std::vector<PackJob> jobs{GzipJob(dir, "file.pak", data)};
    PackAll(jobs, 3);
    ASSERT_EQ(jobs[0].error, "");
    const std::string packed = dir.Read("out/file.pak.gz");
    EXPECT_EQ(jobs[0].packedSize, packed.size());
    EXPECT_EQ(CountMembers(packed), c.members);
    bool damaged = true;
    EXPECT_TRUE(Unpack(packed, damaged) == data);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(jobs[0].crc, Crc32::Of(data));
  }
}

TEST(GzipMembers, SameBytesOnAnyNumberOfThreads) {
  TempDir dir;
  dir.Write("out/.keep", "");
  std::vector<PackJob> jobs{GzipJob(dir, "big.pak", Payload(9 * kSmallMember + 5, 1, 0, 70000))};
  for (int i = 0; i < 40; ++i)
    jobs.push_back(GzipJob(dir, "small" + std::to_string(i), Payload(100 + i * 997, 10 + i)));
  PackJob stored;
  stored.source = dir.Write("in/stored.bin", "kept as it is");
  stored.size = 13;
  jobs.push_back(stored);
  std::vector<std::string> first;
  for (unsigned threads : {1u, 2u, 5u}) {
    SCOPED_TRACE(threads);
    std::vector<PackJob> run = jobs;
    PackAll(run, threads);
    std::vector<std::string> got;
    for (const PackJob& job : run) {
      ASSERT_EQ(job.error, "");
      got.push_back((job.gzip ? ReadFile(job.target) : "") + "/" + std::to_string(job.crc));
    }
    if (first.empty())
      first = got;
    else
      EXPECT_TRUE(got == first);
  }
  EXPECT_EQ(first.back(), "/42");  // the stored file went to the other function
}

// A file of one member is a gzip file any reader takes: zlib unpacks it
// and checks its trailer, the installer unpacks it undamaged, its header is
// the one zlib's own writer gives for the same fields, and it is hardly
// larger than zlib makes it at the same level.
TEST(GzipMembers, AFileOfOneMemberIsAPlainGzipFile) {
  for (size_t size :
       {size_t{0}, size_t{5}, size_t{1} << 18, (size_t{1} << 18) + 1, size_t{900001}}) {
    SCOPED_TRACE(size);
    const std::string data = Payload(size, 7, size / 3, size / 2);
    for (int level : {0, 1, 6, 9}) {
      SCOPED_TRACE(level);
      std::string member;
      ASSERT_TRUE(SetupPack::DeflateMember(data.data(), data.size(), 987654, level, member));
      const std::string byZlib = StreamedGzip(data, 987654, level);
      EXPECT_EQ(member.substr(0, 10), byZlib.substr(0, 10));
      EXPECT_EQ(CountMembers(member), 1);
      EXPECT_TRUE(ZlibGunzip(member) == data);
      bool damaged = true;
      EXPECT_TRUE(Unpack(member, damaged) == data);
      EXPECT_FALSE(damaged);
      if (level > 0) {
        EXPECT_LE(member.size(), byZlib.size() * 105 / 100 + 16);
      }
    }
  }
}

TEST(GzipMembers, ReadFailuresAreToldAndTheOtherFilesStillPack) {
  TempDir dir;
  dir.Write("out/.keep", "");
  std::vector<PackJob> jobs{GzipJob(dir, "shrunk.pak", Payload(4 * kSmallMember, 2)),
                            GzipJob(dir, "grown.pak", Payload(3 * kSmallMember, 2)),
                            GzipJob(dir, "fine.pak", Payload(3 * kSmallMember, 4)),
                            GzipJob(dir, "gone.pak", "x")};
  jobs[0].size += 10;  // listed longer than it is
  jobs[1].size -= 10;  // listed shorter than it is
  jobs[3].source += ".missing";
  jobs[2].target = dir.File("no such folder/fine.pak.gz");
  SetupPack::PackProgress progress;
  SetupPack::RunPackJobs(
      jobs, 6, 2, [](PackJob&) {}, progress, kSmallMember);
  EXPECT_NE(jobs[0].error.find("cannot read"), std::string::npos) << jobs[0].error;
  EXPECT_NE(jobs[1].error.find("did it change"), std::string::npos) << jobs[1].error;
  EXPECT_NE(jobs[2].error.find("cannot write"), std::string::npos) << jobs[2].error;
  EXPECT_NE(jobs[3].error.find("cannot read"), std::string::npos) << jobs[3].error;
}

TEST(GzipMembers, OnlyDataThatWouldNotShrinkLooksIncompressible) {
  std::mt19937 rng(5);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  const std::string text = Payload(1 << 20, 6);
  struct Case {
    const char* what;
    std::string data;
    bool incompressible;
  };
  const Case cases[] = {
      {"nothing", "", false},
      {"random", noise, true},
      {"short random", noise.substr(0, 3000), true},
      {"text", text, false},
      {"text then random", text.substr(0, 1 << 19) + noise.substr(0, 1 << 19), false},
      {"random with a text part", noise.substr(0, 600000) + text.substr(0, 448576), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SetupPack::LooksIncompressible(c.data.data(), c.data.size()), c.incompressible)
        << c.what;
}

TEST(GzipMembers, CombinedCrcIsTheCrcOfTheWhole) {
  const std::string data = Payload(200000, 9, 1000, 5000);
  for (size_t split :
       {size_t{0}, size_t{1}, size_t{7}, size_t{65536}, size_t{199999}, data.size()}) {
    const uint32_t a = Crc32::Of(data.data(), split);
    const uint32_t b = Crc32::Of(data.data() + split, data.size() - split);
    EXPECT_EQ(SetupPack::CombineCrc(a, b, data.size() - split), Crc32::Of(data)) << split;
  }
  // Lengths zlib cannot take at once (its offsets are 32 bits on Windows):
  // combining is the same in either grouping.
  const uint64_t lb = (3ull << 30) + 12345, lc = (5ull << 30) + 1;
  const uint32_t a = 0x12345678, b = 0x9ABCDEF0, c = 0x0F1E2D3C;
  EXPECT_EQ(SetupPack::CombineCrc(SetupPack::CombineCrc(a, b, lb), c, lc),
            SetupPack::CombineCrc(a, SetupPack::CombineCrc(b, c, lc), lb + lc));
}

}  // namespace
