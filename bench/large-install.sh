#!/usr/bin/env bash
# A product with one stored file larger than a volume, installed natively in
# silent mode beside a plain copy of the same bytes by the platform (cp of
# the volume files), in one run; with --wine also under wine64 beside
# raw-copy.exe (CreateFileW/ReadFile/WriteFile) of the same volume files.
#   bash bench/large-install.sh [--gib N] [--wine] [BUILD_DIR]   (default 6 GiB, build/native)
# Prints per variant the best of two runs: seconds, MB/s, ratio to the copy,
# peak memory. Needs about 3 x N GiB free where mktemp puts its directory.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh
gib=6
wine=0
build=build/native
while [ $# -gt 0 ]; do
  case $1 in
    --gib) gib=$2; shift 2 ;;
    --wine) wine=1; shift ;;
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

best() {  # best of two runs of a command: "seconds peak_kib"; cleanup runs after each
  local cleanup=$1 best_s="" best_k=0 s k
  shift
  for run in 1 2; do
    sync
    /usr/bin/time -f '%e %M' -o time.out "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    read -r s k <time.out
    eval "$cleanup"
    if [ -z "$best_s" ] || awk "BEGIN { exit !($s < $best_s) }"; then best_s=$s best_k=$k; fi
  done
  echo "$best_s $best_k"
}
row() {  # name seconds peak_kib reference_seconds
  awk -v n="$1" -v s="$2" -v k="$3" -v r="$4" -v b="$bytes" \
    'BEGIN { printf "%-22s %8.2f %9.0f %8.2f %9.1f\n", n, s, b / s / 1e6, s / r, k / 1024 }'
}
printf '%-22s %8s %9s %8s %9s\n' variant seconds "MB/s" "vs copy" "peak MiB"
read -r cp_s cp_k < <(best 'rm -rf copy' sh -c 'mkdir copy && cp pkg/setup*.bin copy/')
row "cp of the volumes" "$cp_s" "$cp_k" "$cp_s"
read -r in_s in_k < <(best 'rm -rf native' "$setup" /S pkg/setup.exe "/D=$work/native")
row "setup (native)" "$in_s" "$in_k" "$cp_s"
if [ "$wine" = 1 ]; then
  prefix=$work/wineprefix
  wine_prefix "$prefix"
  cp "$rawcopy" raw-copy.exe
  mkdir -p volumes && mv pkg/setup*.bin volumes/ && ln volumes/* pkg/
  read -r rw_s rw_k < <(best 'rm -rf "$prefix/drive_c/Copy"' env WINEPREFIX="$prefix" "$WINELOADER" \
    raw-copy.exe 'Z:'"${work//\//\\}"'\volumes' 'C:\Copy')
  row "raw-copy.exe (wine64)" "$rw_s" "$rw_k" "$rw_s"
  read -r wi_s wi_k < <(best 'rm -rf "$prefix/drive_c/Bench"' sh -c \
    "cd pkg && WINEPREFIX='$prefix' '$WINELOADER' setup.exe /S '/D=C:\\Bench'")
  row "setup.exe (wine64)" "$wi_s" "$wi_k" "$rw_s"
  WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -w >/dev/null 2>&1 || true
fi
