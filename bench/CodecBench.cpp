// Throughput of the compressed-entry coder and of the gzip entry stream. The
// gzip stream is measured against zlib's own gzread on the same file in the
// same run; compare bytes_per_second of BM_GzStream* with BM_ZlibGzread.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Package/Crc32.h"
#include "QStream/GzStream.h"
#include "QStream/Lzss.h"
#include "QStream/QFileStream.h"

namespace {

// Payload-like bytes: words with repeats, and now and then a run of noise.
std::string Payload(size_t n, uint32_t seed) {
  // The words run from 2 to 10 characters and the noise bursts are 48 bytes, so the text
  // compresses but not uniformly; one draw of rng() both picks noise or word and, for a word, a
  // second draw picks which.
  static const char* const words[] = {"Levels\\",  "units.pak ", "texture ", "the ",
                                      "game ",     "setup\r\n",  "data ",    "    ",
                                      "vertex 0.", "1.0 ",       "sound ",   "model "};
  // A fixed seed gives the same payload on every run, so results from different runs compare on
  // the same bytes.
  std::mt19937 rng(seed);
  std::string s;
  // The last append can overshoot n by up to 48 bytes (a noise burst), so reserving n + 64 avoids
  // a regrowth near the end.
  s.reserve(n + 64);
  while (s.size() < n) {
    // About one draw in five adds a noise burst, which keeps the input from compressing as well as
    // plain text would.
    if (rng() % 5 == 0) {
      for (int i = 0; i < 48; ++i) s.push_back(static_cast<char>(rng()));
    } else {
      s += words[rng() % 12];
    }
  }
  // Trims the overshoot of the last append, so the result is exactly n bytes.
  s.resize(n);
  return s;
}

// Packs data with the entry coder by running it from an in-memory input stream into an in-memory
// output stream, then copies the packed bytes out.
std::string LzssEncode(const std::string& data) {
  QIStrStream in(data.data(), static_cast<uint32_t>(data.size()));
  QOStrStream out;
  LzssCoder coder;
  coder.Encode(out, in);
  return std::string(out.Data(), out.Length());
}

// 8 MiB of payload, made once at first use and shared by the decode and encode benchmarks so that
// both see the same bytes.
const std::string& LzssInput() {
  static const std::string data = Payload(8u << 20, 1);
  return data;
}

// Encoded once, outside any timed loop, so the decode benchmark times only decoding.
const std::string& LzssPacked() {
  static const std::string packed = LzssEncode(LzssInput());
  return packed;
}

void BM_LzssDecode(benchmark::State& state) {
  const std::string& data = LzssInput();
  const std::string& packed = LzssPacked();
  // The destination is sized to the plain length, and Decode is told that exact length.
  std::vector<char> dst(data.size());
  LzssCoder coder;
  for (auto _ : state) {
    // A fresh input stream each iteration restarts reading at the first packed byte.
    QIStrStream in(packed.data(), static_cast<uint32_t>(packed.size()));
    if (!coder.Decode(dst.data(), static_cast<int32_t>(dst.size()), in)) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(dst.data());
  }
  // Throughput counts plain bytes, not packed ones, so decode and encode report on the same scale.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  // Packed size over plain size: a ratio of 0.4 means the packed form is 40% of the input.
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}
BENCHMARK(BM_LzssDecode)->Unit(benchmark::kMillisecond);

void BM_LzssEncode(benchmark::State& state) {
  const std::string& data = LzssInput();
  LzssCoder coder;
  for (auto _ : state) {
    QIStrStream in(data.data(), static_cast<uint32_t>(data.size()));
    // A new output stream each iteration, so growing its storage is part of the timed encode.
    QOStrStream out;
    coder.Encode(out, in);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_LzssEncode)->Unit(benchmark::kMillisecond);

// One gzip file for the gzip benchmarks, made with zlib's own writer.
struct GzFixture {
  std::string path;
  std::string packed;
  size_t size = 0;
  // Writes 64 MiB of payload with zlib at level 6, then reads the file back whole into packed, for
  // the benchmark that reads from memory.
  GzFixture() {
    const std::string data = Payload(64u << 20, 2);
    size = data.size();
    // TMPDIR when set, otherwise /tmp; the process id keeps runs that overlap from sharing one
    // file.
    path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
           "/gs-bench-codec-" + std::to_string(::getpid()) + ".gz";
    gzFile f = gzopen(path.c_str(), "wb6");
    gzwrite(f, data.data(), static_cast<unsigned>(data.size()));
    gzclose(f);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) packed.append(buf, n);
    std::fclose(in);
  }
  // Runs at static destruction, after all benchmarks, and deletes the file.
  ~GzFixture() { std::remove(path.c_str()); }
};

// Built at first call, so the 64 MiB file is made only when a gzip benchmark runs, and only once.
GzFixture& Gz() {
  static GzFixture fixture;
  return fixture;
}

constexpr int32_t kChunk = 256 * 1024;  // what the copy engine reads at a time

void BM_ZlibGzread(benchmark::State& state) {
  GzFixture& gz = Gz();
  std::vector<char> buf(kChunk);
  for (auto _ : state) {
    // Opening and closing fall inside the timed loop here just as in BM_GzStreamFile, so both
    // sides pay the same setup.
    gzFile f = gzopen(gz.path.c_str(), "rb");
    size_t total = 0;
    for (int n; (n = gzread(f, buf.data(), kChunk)) > 0;) total += static_cast<size_t>(n);
    gzclose(f);
    // Reads stop at the first call returning 0 or less; the total must equal the plain size or the
    // run is marked an error.
    if (total != gz.size) state.SkipWithError("gzread size");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gz.size));
}
BENCHMARK(BM_ZlibGzread)->Unit(benchmark::kMillisecond);

// Reads until Read gives 0 or less, then fails the run if the total differs from the plain size or
// the stream reports damage.
void ReadAllGz(benchmark::State& state, QIGzStream& stream, size_t expected) {
  std::vector<char> buf(kChunk);
  size_t total = 0;
  for (int32_t n; (n = stream.Read(buf.data(), kChunk)) > 0;) total += static_cast<size_t>(n);
  if (total != expected || stream.IsDamaged()) state.SkipWithError("gz stream size");
}

void BM_GzStreamFile(benchmark::State& state) {
  GzFixture& gz = Gz();
  for (auto _ : state) {
    auto* file = new QIFStream;
    file->Open(gz.path.c_str());
    // Same file and chunk size as BM_ZlibGzread, so the two bytes_per_second figures compare
    // directly.
    QIGzStream stream(file);
    ReadAllGz(state, stream, gz.size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gz.size));
}
BENCHMARK(BM_GzStreamFile)->Unit(benchmark::kMillisecond);

void BM_GzStreamMemory(benchmark::State& state) {
  GzFixture& gz = Gz();
  for (auto _ : state) {
    // The packed bytes come from memory, so this is the gzip stream with file reading left out;
    // the gap to BM_GzStreamFile is the file cost.
    QIGzStream stream(new QIStrStream(gz.packed.data(), static_cast<uint32_t>(gz.packed.size())));
    ReadAllGz(state, stream, gz.size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gz.size));
}
BENCHMARK(BM_GzStreamMemory)->Unit(benchmark::kMillisecond);

// The copy's checksum beside what every copy pays anyway (one pass over the
// bytes) and zlib's reflected CRC of the same bytes: a copy of a large file
// reads each byte once for the CRC, so this bounds the copy's speed.
constexpr size_t kCrcBlock = 256 << 10;  // the copy engine's chunk
std::string& CrcInput() {
  // One 256 KiB block, matching the chunk size so each iteration checks one chunk's worth of
  // bytes.
  static std::string s = Payload(kCrcBlock, 11);
  return s;
}
void BM_Crc32(benchmark::State& state) {
  const std::string& in = CrcInput();
  Crc32 crc;
  for (auto _ : state) {
    // The value is never reset, so each iteration continues the same running checksum over another
    // copy of the block.
    crc.Update(in.data(), in.size());
    benchmark::DoNotOptimize(crc.Value());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Crc32);
void BM_ZlibCrc32(benchmark::State& state) {
  const std::string& in = CrcInput();
  // crc32 with a null buffer returns zlib's starting value.
  uLong crc = crc32(0, Z_NULL, 0);
  for (auto _ : state) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(in.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_ZlibCrc32);
void BM_Memcpy(benchmark::State& state) {
  const std::string& in = CrcInput();
  std::string out(in.size(), '\0');
  for (auto _ : state) {
    std::memcpy(&out[0], in.data(), in.size());
    // Forces the copy's stores to count as used, so the memcpy is not removed.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Memcpy);

}  // namespace

BENCHMARK_MAIN();
