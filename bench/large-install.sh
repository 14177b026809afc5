#!/usr/bin/env bash
# A product with one stored file larger than a volume, installed natively in
# silent mode beside a plain copy of the same bytes by the platform (cp of
# the volume files), in one run; with --wine also under wine64 beside
# raw-copy.exe (CreateFileW/ReadFile/WriteFile) of the same volume files.
#   bash bench/large-install.sh [--gib N] [--wine] [--rounds R] [BUILD_DIR]
#                                  (defaults: 6 GiB, 3 rounds, build/native)
# Prints per variant the best of R runs, each timed until its bytes are on
# the disk: seconds, MB/s, ratio to the copy, peak memory. Needs about 3 x N GiB free where mktemp puts its directory.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh
gib=6
wine=0
rounds=3
build=build/native
while [ $# -gt 0 ]; do
  case $1 in
    --gib) gib=$2; shift 2 ;;
    --wine) wine=1; shift ;;
    --rounds) rounds=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
setup=$build/src/App/setup
pack=$build/src/Tools/setup-pack/setup-pack
stub=$(readlink -f build/win64/src/App/setup.exe)
rawcopy=$(readlink -f build/win64/bench/raw-copy.exe || true)
[ -x "$setup" ] && [ -x "$pack" ] || { echo "build $build first (setup and setup-pack)"; exit 1; }
[ -f "$stub" ] || { echo "build the win64 preset first (the package stub)"; exit 1; }
[ "$wine" = 0 ] || [ -f "$rawcopy" ] || { echo "build raw-copy in the win64 preset first"; exit 1; }
setup=$(readlink -f "$setup")
pack=$(readlink -f "$pack")

work=$(mktemp -d /tmp/gs-bench-large.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
export XDG_DATA_HOME=$work/xdg XDG_DESKTOP_DIR=$work/desktop
mkdir -p product/Data pkg
# Sparse, with a mark every GiB so that a misplaced piece would show.
truncate -s $((gib << 30)) product/Data/world.pak
for ((g = 0; g < gib; g++)); do
  printf 'GiB %d' "$g" | dd of=product/Data/world.pak bs=1 seek=$((g << 30)) conv=notrunc status=none
done
printf '%s\r\n' 'A:Bench' 'L:auto' 'I:N:C:\Bench' 'R:Software\Bench' 'Q:directx:no' 'Q:openAL:no' \
  'D:Data:Data' >setup.dat
printf '%s\r\n' 'LANGUAGE,English' 'SETUP_STR_APP_NAME,"%0 Setup"' >setup.csv
"$pack" build --quiet --stub "$stub" --script setup.dat --strings setup.csv \
  --payload product --volumes files -o pkg/setup.exe
bytes=$((gib << 30))
sync

# One run of a command, timed until its bytes are on the disk (a sync inside
# the timing: a run must not look fast by leaving its writes to the next
# one): "seconds peak_kib"; cleanup runs after it.
timed() {
  local cleanup=$1
  shift
  sync
  /usr/bin/time -f '%e %M' -o time.out sh -c '"$@" >/dev/null 2>&1 && sync' sh "$@" ||
    { echo "failed: $*" >&2; exit 1; }
  eval "$cleanup"
  cat time.out
}
row() {  # name seconds peak_kib reference_seconds
  awk -v n="$1" -v s="$2" -v k="$3" -v r="$4" -v b="$bytes" \
    'BEGIN { printf "%-22s %8.2f %9.0f %8.2f %9.1f\n", n, s, b / s / 1e6, s / r, k / 1024 }'
}
if [ "$wine" = 1 ]; then
  prefix=$work/wineprefix
  wine_prefix "$prefix"
  cp "$rawcopy" raw-copy.exe
  mkdir -p volumes && mv pkg/setup*.bin volumes/ && ln volumes/* pkg/
fi
variants=("cp of the volumes" "setup (native)")
[ "$wine" = 0 ] || variants+=("raw-copy.exe (wine64)" "setup.exe (wine64)")
run_variant() {  # index: one timed run of that variant
  case $1 in
    0) timed 'rm -rf copy' sh -c 'mkdir copy && cp pkg/setup*.bin copy/' ;;
    1) timed 'rm -rf native' "$setup" /S pkg/setup.exe "/D=$work/native" ;;
    2) timed 'rm -rf "$prefix/drive_c/Copy"' env WINEPREFIX="$prefix" "$WINELOADER" \
      raw-copy.exe 'Z:'"${work//\//\\}"'\volumes' 'C:\Copy' ;;
    3) timed 'rm -rf "$prefix/drive_c/Bench"' sh -c \
      "cd pkg && WINEPREFIX='$prefix' '$WINELOADER' setup.exe /S '/D=C:\\Bench'" ;;
  esac
}
# Round after round, each variant once, so that a slow spell of a shared
# disk falls on all of them alike; the best of the rounds is reported.
declare -a best_s best_k
for round in $(seq "$rounds"); do
  for i in "${!variants[@]}"; do
    read -r s k < <(run_variant "$i")
    [ -n "${s:-}" ] || exit 1
    if [ -z "${best_s[$i]:-}" ] || awk "BEGIN { exit !($s < ${best_s[$i]}) }"; then
      best_s[$i]=$s best_k[$i]=$k
    fi
  done
done
printf '%-22s %8s %9s %8s %9s\n' variant seconds "MB/s" "vs copy" "peak MiB"
for i in "${!variants[@]}"; do
  reference=${best_s[$((i / 2 * 2))]}
  row "${variants[$i]}" "${best_s[$i]}" "${best_k[$i]}" "$reference"
done
if [ "$wine" = 1 ]; then
  WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -w >/dev/null 2>&1 || true
fi
