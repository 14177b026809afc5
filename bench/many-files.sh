#!/usr/bin/env bash
# The installer's peak memory under wine64 as a product's file count grows:
# products of N files of 100 bytes with long names, in 100 folders, with an
# uninstaller (so that an installation log records every file), each
# installed with /S into a fresh copy of one prefix.
#   bash bench/many-files.sh [--rounds R] [COUNT...]   (defaults: 2 rounds; 1 20000 40000)
# Prints per count the peak memory of each round (MiB, the installer's own
# process: the prefix's server is started and booted before the timed run)
# and what each file costs beyond the first (smallest) product. Needs the native
# (setup-pack) and win64 (stub, uninstaller) builds.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh
rounds=2
counts=()
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    *) counts+=("$1"); shift ;;
  esac
done
[ ${#counts[@]} -gt 0 ] || counts=(1 20000 40000)
pack=$(readlink -f build/native/src/Tools/setup-pack/setup-pack || true)
stub=$(readlink -f build/win64/src/App/setup.exe || true)
uninstaller=$(readlink -f build/win64/src/App/uninstall.exe || true)
[ -x "$pack" ] || { echo "build the native preset first (setup-pack)"; exit 1; }
[ -f "$stub" ] && [ -f "$uninstaller" ] || { echo "build the win64 preset first (setup, uninstall)"; exit 1; }

work=$(mktemp -d /tmp/gs-bench-many.XXXXXX)
wineserver=$(dirname "$WINELOADER")/wineserver
trap 'WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
printf '%s\r\n' 'A:Bench' 'I:N:C:\Bench' 'L:auto' 'U:D:Uninstall.exe:Bench:Bench' \
  'F:Uninstall.exe:Uninstall.exe' 'D:Data:Data' >"$work/setup.dat"
printf 'LANGUAGE,English\r\n' >"$work/setup.csv"
wine_prefix "$work/template"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A first
printf '%8s %-22s %s\n' files "peak MiB per round" "bytes a file beyond the first"
for count in "${counts[@]}"; do
  rm -rf "$work/product"
  python3 - "$work/product" "$count" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "Data", "folder_with_a_long_name_%03d" % (i % 100))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "a_file_with_a_rather_long_name_%05d.dat" % i), "wb") as f:
        f.write(b"x" * 100)
PY
  "$pack" build --quiet --stub "$stub" --script "$work/setup.dat" --strings "$work/setup.csv" \
    --payload "$work/product" --uninstaller "$uninstaller" -o "$work/setup.exe"
  peaks=()
  for ((r = 0; r < rounds; r++)); do
    rm -rf "$work/prefix"
    cp -a "$work/template" "$work/prefix"
    export WINEPREFIX=$work/prefix
    "$wineserver" -p
    "$WINELOADER" wineboot >/dev/null 2>&1 || true
    /usr/bin/time -f %M -o "$work/peak" "$WINELOADER" "$work/setup.exe" /S >/dev/null 2>&1 ||
      { echo "the install of $count files failed"; exit 1; }
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    installed=$(find "$work/prefix/drive_c/Bench/Data" -type f | wc -l)
    [ "$installed" = "$count" ] || { echo "$count files packed, $installed installed"; exit 1; }
    peaks+=("$(cat "$work/peak")")
  done
  best=$(printf '%s\n' "${peaks[@]}" | sort -n | head -n1)
  [ -n "${first[base]:-}" ] || first[base]=$best
  shown=$(for p in "${peaks[@]}"; do awk -v k="$p" 'BEGIN{printf "%.1f ", k / 1024}'; done)
  per=$(awk -v b="${first[base]}" -v k="$best" -v n="$count" \
    'BEGIN{ if (n > 1) printf "%.0f", (k - b) * 1024 / (n - 1); else print "-" }')
  printf '%8s %-22s %s\n' "$count" "$shown" "$per"
done
