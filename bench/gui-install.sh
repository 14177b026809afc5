#!/usr/bin/env bash
# The wizard against an unattended install of the same package, under wine64
# on a virtual display, in one run, on the payloads of bench/peers.sh
# (many-small: 5,000 files of 1-200 KB; few-large: 8 files, 400 MB), both
# packed with --gzip '*' as there. The wizard is clicked through by
# wizard-driver.exe, which also times both kinds of run from the installer's
# start to its end, and the time to the first page.
#   bash bench/gui-install.sh [RUNS]      (default 3; the median is reported)
# Needs the native build (setup-pack) and the win64 build (setup.exe, driver).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-3}
. scripts/wine-env.sh
pack=build/native/src/Tools/setup-pack/setup-pack
stub=build/win64/src/App/setup.exe
uninstaller=build/win64/src/App/uninstall.exe
driver=build/win64/tests/win32/wizard-driver.exe
bare=build/win64/bench/bare-wizard.exe
for needed in "$pack" "$stub" "$uninstaller" "$driver" "$bare"; do
  [ -e "$needed" ] || { echo "$needed is missing: build the native and win64 presets first"; exit 1; }
done

work=$(mktemp -d /tmp/gs-bench-gui.XXXXXX)
prefix=$work/wineprefix
cleanup() {
  WINEPREFIX=$prefix "$(dirname "$WINELOADER")/wineserver" -k 2>/dev/null || true
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT

python3 bench/make-payloads.py "$work" --shape peers

start_display 70 || { echo "no free display"; exit 1; }
wine_prefix "$prefix"
wine_unmanaged "$prefix"
dest="$prefix/drive_c/Bench"

# Milliseconds of one run, from the driver's report.
run_ms() {  # kind package
  local kind=$1 exe=$2 args=()
  rm -rf "$dest"
  # The last run's files reach the disk now, not during this run's start.
  sync
  [ "$kind" = silent ] && args=(/S)
  (cd "$work" && WINEPREFIX="$prefix" "$WINELOADER" "$(basename "$driver")" --timeout 600 \
    --run "$exe" "${args[@]}") >"$work/driver.out" 2>&1 ||
    { echo "the $kind run failed: $(cat "$work/driver.out")" >&2; exit 1; }
  [ -d "$dest/Data" ] || { echo "the $kind run installed nothing" >&2; exit 1; }
  grep -oE 'installer ended after [0-9]+' "$work/driver.out" | grep -oE '[0-9]+$'
  grep -oE 'first page after [0-9]+' "$work/driver.out" | grep -oE '[0-9]+$' >"$work/first.ms" || true
  # The copy page's part: from the page shown to the result dialog.
  local copy result
  copy=$(grep -oE 'copy page after [0-9]+' "$work/driver.out" | grep -oE '[0-9]+$' || true)
  result=$(grep -oE 'result dialog after [0-9]+' "$work/driver.out" | grep -oE '[0-9]+$' || true)
  if [ -n "$copy" ] && [ -n "$result" ]; then echo $((result - copy)) >"$work/copy.ms"; fi
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

cp "$driver" "$bare" "$work/"
# The floor under the first page: a wizard of one empty page, started and
# timed the same way (the first run warms the prefix and is not counted).
floor=()
for run in $(seq 0 "$runs"); do
  (cd "$work" && WINEPREFIX="$prefix" "$WINELOADER" "$(basename "$driver")" --timeout 120 \
    --run "$(basename "$bare")") >"$work/driver.out" 2>&1 || { echo "the bare wizard failed" >&2; exit 1; }
  [ "$run" = 0 ] || floor+=("$(grep -oE 'first page after [0-9]+' "$work/driver.out" | grep -oE '[0-9]+$')")
done
cp examples/setup.csv "$work/setup.csv"  # the wizard's texts
printf '%-7s %6s %10s %10s %7s %12s %12s\n' payload files "wizard s" "silent s" ratio "first page" "copy page s"
for payload in small large; do
  src=$work/$payload
  files=$(find "$src/Data" -type f | wc -l)
  # An install as a player gets it: with its uninstaller (placed by
  # setup-pack) and the entry that lists it.
  printf 'A:Bench\r\nI:N:C:\\Bench\r\nL:auto\r\nU:D:UnInstall.exe:Bench:Bench\r\nF:UnInstall.exe:UnInstall.exe\r\nD:Data:Data\r\n' >"$work/$payload.dat"
  "$pack" build --quiet --stub "$stub" --uninstaller "$uninstaller" --script "$work/$payload.dat" \
    --strings "$work/setup.csv" --payload "$src" --gzip '*' -o "$work/$payload.exe"
  run_ms silent "$payload.exe" >/dev/null  # warm the caches and the prefix
  wizard=() silent=() first=() copying=()
  for _ in $(seq "$runs"); do
    wizard+=("$(run_ms wizard "$payload.exe")")
    first+=("$(cat "$work/first.ms")")
    copying+=("$(cat "$work/copy.ms")")
    silent+=("$(run_ms silent "$payload.exe")")
  done
  w=$(printf '%s\n' "${wizard[@]}" | median)
  s=$(printf '%s\n' "${silent[@]}" | median)
  f=$(printf '%s\n' "${first[@]}" | median)
  c=$(printf '%s\n' "${copying[@]}" | median)
  python3 -c "print('%-7s %6d %10.2f %10.2f %7.2f %9d ms %12.2f' % ('$payload', $files, $w/1000, $s/1000, $w/$s, $f, $c/1000))"
done
echo "bare wizard (one empty page, nothing else): first page after $(printf '%s\n' "${floor[@]}" | median) ms"
echo "(medians of $runs runs, each from the installer's start to its end; ratio = wizard / silent,"
echo " aim at most 1.1; first page: from the start to the first page shown, aim under 0.3 s warm;"
echo " copy page: from the copy page shown to the result dialog)"
