#pragma once
// Shared pieces of the fuzz targets: a silent diagnostic sink, a check that
// aborts (so that libFuzzer records the input), and the seed corpus that each
// target writes for itself when GS_FUZZ_SEED_DIR names a directory.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/AppFrame.h"

#define GS_FUZZ_CHECK(cond)                                                          \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      std::fprintf(stderr, "%s(%d): check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

namespace fuzz {

// Damaged input is expected; its diagnostic lines are not worth printing.
class SilentAppFrame : public AppFrameFunctions {
 protected:
  void Emit(DiagLevel, const char*) override {}
};

inline void InstallSilentSink() {
  static SilentAppFrame sink;
  SetAppFrame(&sink);
}

// With GS_FUZZ_SEED_DIR set: writes the seeds as seed-N there and ends the
// process.
inline void WriteSeedsIfAsked(const std::vector<std::string>& seeds) {
  const char* dir = std::getenv("GS_FUZZ_SEED_DIR");
  if (!dir || !*dir) return;
  int failures = 0;
  for (size_t i = 0; i < seeds.size(); ++i) {
    const std::string path = std::string(dir) + "/seed-" + std::to_string(i);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size()) ++failures;
    if (f) std::fclose(f);
  }
  std::exit(failures == 0 ? 0 : 1);
}

}  // namespace fuzz

// The usual start of a target: diagnostics silenced, seeds written when asked.
#define GS_FUZZ_INITIALIZE_WITH_SEEDS(seeds)           \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { \
    fuzz::InstallSilentSink();                         \
    fuzz::WriteSeedsIfAsked(seeds);                    \
    return 0;                                          \
  }

namespace fuzz {

// Varied readable text with repeats, for seeds.
inline std::string SampleText(size_t n) {
  static const char* const words[] = {"Levels\\", "units.pak", " copy ", "the ",
                                      "game ",    "setup\r\n", "data ",  "    "};
  std::string s;
  unsigned x = 12345;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    s += words[(x >> 16) % 8];
  }
  s.resize(n);
  return s;
}

}  // namespace fuzz
