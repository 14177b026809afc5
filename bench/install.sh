#!/usr/bin/env bash
# Installs generated payloads natively in silent mode and measures them beside
# cp -r and tar -xzf of the same payload in the same run.
#   bash bench/install.sh [BUILD_DIR]     (default build/native, Release is best)
# Prints one table: MB/s, ratio to tar -xzf, files per second, peak memory;
# a variant with "+" installs again over the installation just made.
set -euo pipefail
cd "$(dirname "$0")/.."
# A home of our own: the installs' registry store stays inside build/.
. scripts/wine-env.sh
build=${1:-build/native}
setup=$build/src/App/setup
pack=$build/src/Tools/setup-pack/setup-pack
stub=build/win64/src/App/setup.exe
[ -x "$setup" ] && [ -x "$pack" ] || { echo "build $build first (setup and setup-pack)"; exit 1; }
[ -f "$stub" ] || { echo "build the win64 preset first (the package stub)"; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed: bash scripts/install-deps.sh"; exit 1; }

work=$(mktemp -d /tmp/gs-bench-install.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 bench/make-payloads.py "$work"

run_measured() {  # prints "seconds peak_kib" (GNU time measures the program itself)
  local report=$work/time.out
  /usr/bin/time -f '%e %M' -o "$report" "$@" >/dev/null 2>&1 ||
    { echo "command failed: $*" >&2; exit 1; }
  cat "$report"
}

printf '%-8s %-7s %10s %9s %8s %10s %9s\n' payload variant "MB/s" "vs tar" "files/s" "peak MiB" seconds
for payload in large small; do
  src=$work/$payload
  bytes=$(du -sb "$src/Data" | cut -f1)
  files=$(find "$src/Data" -type f | wc -l)
  mb=$(python3 -c "print($bytes/1e6)")
  tar -czf "$work/$payload.tgz" -C "$src" Data
  sync
  read -r tar_s tar_kib < <(mkdir -p "$work/t-$payload" && run_measured tar -xzf "$work/$payload.tgz" -C "$work/t-$payload")
  read -r cp_s cp_kib < <(run_measured cp -r "$src/Data" "$work/c-$payload")
  for variant in stored gzip; do
    script=$work/$payload-$variant.dat
    printf 'A:Bench\r\nL:%s\r\nU:D:UnInstall.exe:Bench:Bench\r\nD:Data:Data\r\n' "$bytes" >"$script"
    printf 'LANGUAGE,English\r\n' >"$work/setup.csv"
    gz=()
    [ "$variant" = gzip ] && gz=(--gzip '*')
    "$pack" build --stub "$stub" --script "$script" --strings "$work/setup.csv" \
      --payload "$src" "${gz[@]}" -o "$work/$payload-$variant.exe" >/dev/null
    rm -rf "$work/dest"
    read -r s kib < <(run_measured "$setup" /S "$work/$payload-$variant.exe" "/D=$work/dest")
    cmp -s "$src/Data/$(cd "$src/Data" && find . -type f | head -n1)" "$work/dest/Data/$(cd "$src/Data" && find . -type f | head -n1)" ||
      { echo "installed bytes differ"; exit 1; }
    python3 -c "
mb=$mb; s=$s; tar=$tar_s
print(f'%-8s %-7s %10.1f %9.2f %8.0f %10.1f %9.3f' % ('$payload', '$variant', mb/s, (mb/s)/(mb/tar), $files/s, $kib/1024, s))"
    # Again over the installation just made: every file is moved aside first
    # and the backups are deleted at the end.
    read -r s2 kib2 < <(run_measured "$setup" /S "$work/$payload-$variant.exe" "/D=$work/dest")
    ls "$work"/dest/Data/*/*.setup-* >/dev/null 2>&1 && { echo "backups were left over"; exit 1; }
    python3 -c "
mb=$mb; s=$s2; tar=$tar_s
print(f'%-8s %-7s %10.1f %9.2f %8.0f %10.1f %9.3f   over an existing install: %.2f x the fresh one' % ('$payload', '$variant+', mb/s, (mb/s)/(mb/tar), $files/s, $kib2/1024, s, s/$s))"
  done
  python3 -c "
mb=$mb
print(f'%-8s %-7s %10.1f %9.2f %8.0f %10.1f %9.3f' % ('$payload', 'tar-xzf', mb/$tar_s, 1.0, $files/$tar_s, $tar_kib/1024, $tar_s))
print(f'%-8s %-7s %10.1f %9.2f %8.0f %10.1f %9.3f' % ('$payload', 'cp-r', mb/$cp_s, (mb/$cp_s)/(mb/$tar_s), $files/$cp_s, $cp_kib/1024, $cp_s))"
done
