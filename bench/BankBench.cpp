// Opening a bank and reading its header, for 1,000, 10,000 and 100,000
// entries, from a file (paged reads through the file server) and from
// memory. The time should grow in line with the entries: the complexity
// report at the end of each family gives the fitted curve.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>

#include "QStream/BankWriter.h"
#include "QStream/QBank.h"

namespace {

// Names shaped like a game's payload: a few directory levels, numbered files.
std::string EntryName(int i) {
  char name[96];
  std::snprintf(name, sizeof name, "Levels\\Area%03d\\Textures\\surface_%06d.dds", i / 400, i);
  return name;
}

// The bank of n entries (a few bytes each), written once per size.
const std::string& BankBytes(int n) {
  static std::map<int, std::string> banks;
  std::string& bytes = banks[n];
  if (bytes.empty()) {
    BankWriter writer;
    writer.SetProperty("title", "bench");
    for (int i = 0; i < n; ++i) writer.AddData(EntryName(i).c_str(), std::to_string(i));
    writer.WriteToMemory(bytes);
  }
  return bytes;
}

const std::string& BankFile(int n) {
  static std::map<int, std::string> files;
  std::string& path = files[n];
  if (path.empty()) {
    path = "/tmp/gs-bank-bench-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".bank";
    const std::string& bytes = BankBytes(n);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  return path;
}

void BM_LoadHeaderFromFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& path = BankFile(n);
  for (auto _ : state) {
    QFBank bank;
    if (!bank.Open(path.c_str()) || !bank.LoadHeader() || bank.EntryCount() != n) {
      state.SkipWithError("the bank did not load");
      break;
    }
    benchmark::DoNotOptimize(bank.BucketCount());
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["bank_bytes"] = static_cast<double>(BankBytes(n).size());
}
BENCHMARK(BM_LoadHeaderFromFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_LoadHeaderFromMemory(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& bytes = BankBytes(n);
  for (auto _ : state) {
    QFBank bank;
    if (!bank.OpenFromBuffer(
            new FileBufferFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()))) ||
        !bank.LoadHeader() || bank.EntryCount() != n) {
      state.SkipWithError("the bank did not load");
      break;
    }
    benchmark::DoNotOptimize(bank.BucketCount());
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LoadHeaderFromMemory)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A lookup of every entry in a loaded bank of 10,000.
void BM_FindEntry(benchmark::State& state) {
  const int n = 10000;
  QFBank bank;
  const std::string& bytes = BankBytes(n);
  bank.OpenFromBuffer(new FileBufferFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
  bank.LoadHeader();
  std::string upper = EntryName(n / 2);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (auto _ : state) benchmark::DoNotOptimize(bank.FindEntry(upper.c_str()).offset);
}
BENCHMARK(BM_FindEntry);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int n : {1000, 10000, 100000}) {
    const std::string path =
        "/tmp/gs-bank-bench-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".bank";
    std::remove(path.c_str());
  }
  return 0;
}
