#!/usr/bin/env bash
# Runs fuzz targets for a while and keeps what they learned: each starts from
# its kept corpus (fuzz/corpus/<target>/), the seeds it writes itself and
# the seeds cut from real packages (fuzz/real-seeds.sh), and
# the corpus is then minimized back into fuzz/corpus/<target>/, so that the
# next run (and the test command's short smoke run) starts where this ended.
# Usage: fuzz/keep-corpus.sh [--seconds N] [target...]   (default 600 s, all)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${GS_FUZZ_BUILD_DIR:-$root/build/fuzz}
seconds=600
if [ "${1:-}" = --seconds ]; then
  seconds=$2
  shift 2
fi
bash "$root/fuzz/build.sh" "$@" >"$out.build.log" 2>&1 || { tail -n 40 "$out.build.log"; exit 1; }
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(ls "$out/bin"))
real=$(mktemp -d)
trap 'rm -rf "$real"' EXIT
bash "$root/fuzz/real-seeds.sh" "$real"
failed=0
for name in "${targets[@]}"; do
  target=$out/bin/$name
  kept=$root/fuzz/corpus/$name
  scratch=$(mktemp -d)
  mkdir -p "$kept"
  GS_FUZZ_SEED_DIR=$scratch "$target" >/dev/null 2>&1
  [ -d "$real/$name" ] && cp "$real/$name"/* "$scratch"/
  log=$out/$name.keep.log
  (cd "$out" && "$target" "$scratch" "$kept" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=5 \
    -print_final_stats=1 >"$log" 2>&1)
  rc=$?
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$')
  edges=$(grep -oE 'cov: [0-9]+' "$log" | tail -n1 | grep -oE '[0-9]+')
  if [ $rc -ne 0 ]; then
    tail -n 40 "$log"
    echo "keep-corpus: $name failed (exit $rc, log: $log)" >&2
    failed=1
  fi
  merged=$(mktemp -d)
  (cd "$out" && "$target" -merge=1 "$merged" "$kept" "$scratch" >"$out/$name.merge.log" 2>&1)
  rm -rf "$kept" && mkdir -p "$kept" && cp "$merged"/* "$kept"/ 2>/dev/null
  echo "keep-corpus: $name: $runs runs in $seconds s, $edges edges, $(ls "$kept" | wc -l) inputs kept ($(du -sk "$kept" | cut -f1) KiB)"
  rm -rf "$scratch" "$merged"
done
exit $failed
