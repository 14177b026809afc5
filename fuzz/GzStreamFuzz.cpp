// The gzip entry stream on arbitrary bytes, read in changing chunk sizes.
// Whatever the input, the stream ends, stays ended, and tells a damaged end
// from a clean one consistently.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "QStream/GzStream.h"

namespace {

std::string Gzip(const std::string& data, int level, int strategy) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, strategy) != Z_OK) return "";
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// A member whose header carries every optional field.
std::string FullHeaderMember(const std::string& data) {
  std::string m("\x1F\x8B\x08\x1E\0\0\0\0\0\x03", 10);
  m += std::string("\x04\0AB\0\0", 6);  // extra field of 4 bytes
  m += std::string("name.txt\0", 9);
  m += std::string("a comment\0", 10);
  m += std::string("\0\0", 2);  // header CRC, not checked
  const std::string whole = Gzip(data, 6, Z_DEFAULT_STRATEGY);
  return m + whole.substr(10);
}

std::vector<std::string> Seeds() {
  const std::string text = fuzz::SampleText(3000);
  return {
      Gzip(text, 9, Z_DEFAULT_STRATEGY),
      Gzip(text, 1, Z_HUFFMAN_ONLY) + Gzip("second", 6, Z_FIXED),
      Gzip(text.substr(0, 200), 6, Z_RLE) + "trailing bytes",
      FullHeaderMember(text.substr(0, 500)),
      "not gzip at all",
      std::string("\x1F\x8B\x09\x00", 4),
  };
}

}  // namespace

GS_FUZZ_INITIALIZE_WITH_SEEDS(Seeds())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QIGzStream gz(new QIStrStream(data, static_cast<uint32_t>(size)));
  std::vector<char> buffer(1 << 17);
  int32_t chunk = static_cast<int32_t>(size % 97) + 1;
  uint64_t total = 0;
  for (;;) {
    const int32_t got = gz.Read(buffer.data(), chunk);
    GS_FUZZ_CHECK(got >= 0 && got <= chunk);
    total += static_cast<uint32_t>(got);
    if (got < chunk) break;
    chunk = static_cast<int32_t>((chunk * 7 + 13) % (1 << 17)) + 1;
  }
  GS_FUZZ_CHECK(gz.Eof());
  GS_FUZZ_CHECK(gz.Get() == -1);
  GS_FUZZ_CHECK(gz.TellG() == static_cast<uint32_t>(total));
  if (gz.IsDamaged()) {
    GS_FUZZ_CHECK(gz.Fail() && gz.GetError() == LSBadFile);
  } else {
    GS_FUZZ_CHECK(gz.GetError() == LSNoError);
  }
  // Input that is not gzip comes through unchanged.
  if (size > 0 && data[0] != 0x1F) GS_FUZZ_CHECK(total == size && !gz.IsDamaged());
  return 0;
}
