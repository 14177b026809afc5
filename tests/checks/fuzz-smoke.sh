#!/usr/bin/env bash
# Builds every fuzz target (fuzz/build.sh) and runs each for a fixed number
# of inputs on the seed corpus it writes itself and the corpus kept in
# fuzz/corpus/<target>/. Fails on any crash, leak,
# sanitizer report or failed check. GS_FUZZ_RUNS changes the inputs per
# target (default 20000); GS_FUZZ_SECONDS only caps a run on a very slow
# machine (default 180). The random seed is fixed, so a run tries the same
# inputs each time; long random runs are made by hand.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build/fuzz
runs=${GS_FUZZ_RUNS:-20000}
seconds=${GS_FUZZ_SECONDS:-180}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz-smoke: clang++ is missing" >&2
  exit 1
fi
if ! bash "$root/fuzz/build.sh" >"$out.build.log" 2>&1; then
  tail -n 40 "$out.build.log"
  echo "fuzz-smoke: build failed (log: $out.build.log)" >&2
  exit 1
fi

failed=0
for target in "$out"/bin/*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$out/corpus/$name
  log=$out/$name.log
  rm -rf "$corpus"
  mkdir -p "$corpus"
  if ! GS_FUZZ_SEED_DIR=$corpus "$target" >"$log" 2>&1; then
    echo "fuzz-smoke: $name could not write its seeds" >&2
    failed=1
    continue
  fi
  # New inputs go to the scratch corpus; the kept one (fuzz/keep-corpus.sh)
  # is read only.
  kept=()
  [ -d "$root/fuzz/corpus/$name" ] && kept=("$root/fuzz/corpus/$name")
  (cd "$out" && "$target" "$corpus" "${kept[@]}" -seed="${GS_FUZZ_RANDOM_SEED:-1}" -runs="$runs" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=5 \
    -print_final_stats=1 >"$log" 2>&1)
  rc=$?
  if [ $rc -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz-smoke: $name failed (exit $rc, log: $log)" >&2
    failed=1
  else
    echo "fuzz-smoke: $name ok, $(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$') runs"
  fi
done
exit $failed
