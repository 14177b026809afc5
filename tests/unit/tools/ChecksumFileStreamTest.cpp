// The PE checksum of a package summed while its volumes are written, each
// bank writing its header a second time, against the finished file summed
// whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PeFile/PeImage.h"
#include "QStream/BankWriter.h"
#include "Tools/setup-pack/ChecksumFileStream.h"
#include "support/TempDir.h"

namespace {

constexpr uint32_t kField = 0xD8;

std::string Bytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 197 + seed * 31 + (i >> 9)) & 0xFF);
  return s;
}

struct Volume {
  std::vector<size_t> stored;  // sizes of entries kept as they are
  size_t lzss;                 // size of one compressed entry, or 0
};

TEST(ChecksumFileStream, FollowsBanksThatWriteTheirHeadersAgain) {
  const struct {
    size_t image;
    std::vector<Volume> volumes;
    size_t trailer;
  } cases[] = {
      {0x400, {{{10, 20}, 0}}, 13},                       // all inside one buffer
      {0x401, {{{300000, 7}, 0}}, 13},                    // odd image, flushed before the rewrite
      {0x600, {{{200000}, 90000}, {{5, 70001}, 0}}, 21},  // compressed data, two volumes
      {0x600, {{{65536 - 0x600 - 60}, 0}, {{1}, 0}}, 9},  // a volume's header across a flush
      {0x600, {{{100}, 0}, {{100000}, 0}}, 9},  // the flush that holds a header begins earlier
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    TempDir dir;
    const std::string path = dir.File("package.exe");
    PeChecksum tail(kField);
    {
      ChecksumFileStream out(path.c_str(), kField, c.image);
      const std::string first = Bytes(c.image, 1);
      out.Write(first.data(), static_cast<int32_t>(first.size()));
      unsigned seed = 2;
      for (const Volume& v : c.volumes) {
        BankWriter bank;
        for (size_t size : v.stored) {
          const unsigned entry = seed++;
          ASSERT_TRUE(bank.AddData(("f" + std::to_string(entry)).c_str(), Bytes(size, entry)));
        }
        if (v.lzss) {
          ASSERT_TRUE(bank.AddData("packed", Bytes(v.lzss, seed++), BankWriter::Packing::Lzss));
        }
        out.StartVolume();
        ASSERT_TRUE(bank.Write(out)) << bank.Error();
      }
      const std::string trailer = Bytes(c.trailer, 99);
      out.Write(trailer.data(), static_cast<int32_t>(trailer.size()));
      out.Close();
      ASSERT_FALSE(out.Fail());
      ASSERT_TRUE(out.Summed(tail));
    }
    // The image is written again in the end, with other bytes.
    std::string file = dir.Read("package.exe");
    const std::string image = Bytes(c.image, 7);
    file.replace(0, image.size(), image);
    PeChecksum whole(kField);
    whole.Update(image.data(), image.size());
    ASSERT_TRUE(whole.Append(tail));
    EXPECT_EQ(whole.End(), file.size());
    EXPECT_EQ(whole.Value(), ComputePeChecksum(file, kField));
  }
}

TEST(ChecksumFileStream, ARewriteOutsideTheVolumeInHandIsNotGuessed) {
  TempDir dir;
  const std::string path = dir.File("package.exe");
  ChecksumFileStream out(path.c_str(), kField, 0x400);
  const std::string bytes = Bytes(200000, 3);
  out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  out.StartVolume();
  out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  // Back into the first volume, already on disk.
  out.SeekP(0x500u);
  out.Write("changed", 7);
  out.SeekP(400000u);
  out.Close();
  PeChecksum tail(kField);
  EXPECT_FALSE(out.Summed(tail));
}

}  // namespace
