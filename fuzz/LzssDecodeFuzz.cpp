// The decoder of compressed bank entries on arbitrary bytes. The first two
// bytes give the decoded length the caller claims; the rest is the packed
// data. The destination is exactly that long, so any write past it is caught.
// The same bytes, taken as plain data, must survive the encoder and decoder.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "QStream/Lzss.h"

namespace {

// One coder for every run: its encoder tables are large.
LzssCoder& Coder() {
  static LzssCoder coder;
  return coder;
}

std::string Encode(const std::string& data) {
  QIStrStream in(data.data(), static_cast<uint32_t>(data.size()));
  QOStrStream out;
  Coder().Encode(out, in);
  return std::string(out.Data(), out.Length());
}

std::string WithLength(const std::string& data) {
  std::string s;
  s.push_back(static_cast<char>(data.size() & 0xFF));
  s.push_back(static_cast<char>((data.size() >> 8) & 0xFF));
  return s + Encode(data);
}

std::vector<std::string> Seeds() {
  std::string random(3000, '\0');
  unsigned x = 1;
  for (char& c : random) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  return {
      WithLength(fuzz::SampleText(2000)),
      WithLength(std::string(600, ' ')),
      WithLength(std::string(300, 'a') + fuzz::SampleText(300)),
      WithLength(random),
      WithLength("x"),
      // Literal x, then a match of 18 at distance 1, then the sum.
      std::string("\x13\x00\x01x\x01\x0F\xE8\x08\x00\x00", 10),
  };
}

}  // namespace

GS_FUZZ_INITIALIZE_WITH_SEEDS(Seeds())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t length = data[0] | data[1] << 8;
  const uint8_t* packed = data + 2;
  const auto n = static_cast<uint32_t>(size - 2);

  LzssCoder& coder = Coder();
  std::vector<char> dst(static_cast<size_t>(length));
  QIStrStream in(packed, n);
  const bool ok = coder.Decode(dst.data(), length, in);

  QIStrStream again(packed, n);
  QOStrStream out;
  const bool streamOk = coder.DecodeToStream(out, length, again);
  GS_FUZZ_CHECK(ok == streamOk);
  GS_FUZZ_CHECK(out.Length() <= static_cast<uint32_t>(length));
  if (ok) {
    GS_FUZZ_CHECK(out.Length() == static_cast<uint32_t>(length));
    GS_FUZZ_CHECK(dst.empty() || std::memcmp(out.Data(), dst.data(), dst.size()) == 0);
    QIStrStream third(packed, n);
    GS_FUZZ_CHECK(coder.Skip(length, third));
    GS_FUZZ_CHECK(third.TellG() == in.TellG());
  }

  const std::string plain(reinterpret_cast<const char*>(data), size);
  const std::string encoded = Encode(plain);
  std::vector<char> back(plain.size());
  QIStrStream encodedIn(encoded.data(), static_cast<uint32_t>(encoded.size()));
  GS_FUZZ_CHECK(coder.Decode(back.data(), static_cast<int32_t>(back.size()), encodedIn));
  GS_FUZZ_CHECK(std::memcmp(back.data(), plain.data(), plain.size()) == 0);
  GS_FUZZ_CHECK(encodedIn.TellG() == encoded.size());
  return 0;
}
