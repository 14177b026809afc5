// Reading a 200 MB file through QIFStream beside plain read() with the same
// buffer size (the file server's 8192-byte page), in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "QStream/QFileStream.h"

namespace {
// 200 MiB, a whole number of the 1 MiB blocks written below, so the file comes out exactly this
// size.
constexpr size_t kFileSize = 200u << 20;
constexpr int kBuffer = 8192;

struct BigFile {
  std::string path;
  BigFile() {
    path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
           "/gs-bench-stream-" + std::to_string(::getpid()) + ".bin";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::vector<char> block(1 << 20);
    // Each byte is i * 131 truncated to a char, giving a repeating nonzero pattern instead of a
    // file of zeros.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
    // Two hundred writes of 1 MiB.
    for (size_t done = 0; done < kFileSize; done += block.size())
      std::fwrite(block.data(), 1, block.size(), out);
    std::fclose(out);
  }
  // Removes the file at static destruction, after the benchmarks end.
  ~BigFile() { std::remove(path.c_str()); }
};

// Made at first use, so the file is written once and shared by all three benchmarks.
BigFile& File() {
  static BigFile file;
  return file;
}

void BM_PlainRead(benchmark::State& state) {
  const std::string& path = File().path;
  std::vector<char> buffer(kBuffer);
  for (auto _ : state) {
    // Opening and closing lie inside the timed loop, as in the QIFStream benchmarks, so the
    // comparison includes both setups.
    const int fd = ::open(path.c_str(), O_RDONLY);
    size_t total = 0;
    // Reads stop at end of file (0) or on error (negative); the total must equal the file size.
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
      total += static_cast<size_t>(n);
    ::close(fd);
    if (total != kFileSize) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_QIFStreamRead(benchmark::State& state) {
  const std::string& path = File().path;
  std::vector<char> buffer(kBuffer);
  for (auto _ : state) {
    // A fresh stream per iteration, so each pass starts at the front of the file and pays its own
    // open.
    QIFStream in;
    in.Open(path.c_str());
    size_t total = 0;
    // Same 8192-byte request as BM_PlainRead, so the difference is the stream's own cost.
    for (int32_t n; (n = in.Read(buffer.data(), kBuffer)) > 0;) total += static_cast<size_t>(n);
    if (total != kFileSize) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_QIFStreamRead)->Unit(benchmark::kMillisecond);

// Byte by byte through the inline fast path, as the text parsers read.
void BM_QIFStreamGet(benchmark::State& state) {
  const std::string& path = File().path;
  // Each Get returns one byte, or a negative value at end of file, so the count is the number of
  // bytes read.
  for (auto _ : state) {
    QIFStream in;
    in.Open(path.c_str());
    size_t total = 0;
    while (in.Get() >= 0) ++total;
    if (total != kFileSize) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_QIFStreamGet)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
