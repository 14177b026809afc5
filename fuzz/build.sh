#!/usr/bin/env bash
# Builds the fuzz targets with clang++ and libFuzzer into build/fuzz/bin.
# Usage: fuzz/build.sh [target...]   (no target: all of them)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${GS_FUZZ_BUILD_DIR:-$root/build/fuzz}
cmake -S "$root/fuzz" -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$out" -j"$(nproc)" --target "$@"
else
  cmake --build "$out" -j"$(nproc)"
fi
