#!/usr/bin/env bash
# Seeds from real packages: the example product packed by setup-pack twice
# (gzip members, compressed entries and the support bank in one; volume
# files in the other), cut into each target's inputs by real-seeds.py, and
# the installation log a native install of it writes (for install_log).
# Usage: fuzz/real-seeds.sh OUT   (writes OUT/<target>/real-*)
# Needs build/native (setup, setup-pack) and the win64 build (the stub and
# the stand-ins in build/win64/doubles); without them it says so and writes
# nothing.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
native=${GS_NATIVE_BUILD:-$root/build/native}
stub=${GS_WIN64_STUB:-$root/build/win64/src/App/setup.exe}
pack=$native/src/Tools/setup-pack/setup-pack
setup=$native/src/App/setup
doubles=$(dirname "$stub")/../../doubles
for needed in "$pack" "$setup" "$stub" "$doubles/GameuxInstallHelper.dll"; do
  [ -x "$needed" ] || [ -f "$needed" ] || { echo "real-seeds: $needed is missing; no seeds from packages"; exit 0; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed 's/^L:[0-9]*\r$/L:auto\r/' "$root/examples/setup.dat" >"$work/setup.dat"
# Staged as the main job stages it: the stand-ins of the outside components.
mkdir -p "$work/payload" "$work/support" "$work/directx"
cp -r "$root/examples/payload/." "$work/payload/"
cp -r "$root/examples/support/." "$work/support/"
cp "$doubles/GameuxInstallHelper.dll" "$work/payload/"
cp "$doubles/OpenALwEAX.exe" "$work/support/"
cp "$doubles/dsetup.dll" "$work/directx/"
common=(--quiet --stub "$stub" --script "$work/setup.dat" --strings "$root/examples/setup.csv"
  --payload "$work/payload" --support "$work/support" --directx "$work/directx")
"$pack" build "${common[@]}" --gzip 'Levels/*' 'Data/*' --lzss '*.txt' -o "$work/example.exe" >"$work/pack.log" 2>&1 &&
  mkdir -p "$work/files" &&
  "$pack" build "${common[@]}" --volumes files --volume-size 1048576 -o "$work/files/example-files.exe" \
    >>"$work/pack.log" 2>&1 || { cat "$work/pack.log"; echo "real-seeds: packing failed" >&2; exit 1; }
# A small product of the example's data files, whose volume and tail are
# small enough to be seeds themselves.
mkdir -p "$work/small/Data" "$work/small/Levels"
cp -r "$root/examples/payload/Data/." "$work/small/Data/"
cp -r "$root/examples/payload/Levels/." "$work/small/Levels/"
cp "$root/examples/payload/readme.txt" "$work/small/"
printf 'A:Small\r\nI:N:C:\\Games\\Small\r\nL:auto\r\nD:Data:Data\r\nD:Levels:Levels\r\nF:readme.txt:readme.txt\r\n' \
  >"$work/small.dat"
"$pack" build --quiet --stub "$stub" --script "$work/small.dat" --payload "$work/small" --gzip 'Levels/*' \
  --strings "$root/examples/setup.csv" --lzss '*.txt' -o "$work/small.exe" >>"$work/pack.log" 2>&1 || { cat "$work/pack.log"; exit 1; }
mkdir -p "$out"
python3 "$root/fuzz/real-seeds.py" "$work/small.exe" "$out" || exit 1
python3 "$root/fuzz/real-seeds.py" "$work/example.exe" "$out" || exit 1
python3 "$root/fuzz/real-seeds.py" "$work/files/example-files.exe" "$out" || exit 1
# Volume files are banks of their own.
mkdir -p "$out/bank"
for volume in "$work"/files/*.bin; do
  [ -e "$volume" ] && [ "$(stat -c %s "$volume")" -le 65536 ] && cp "$volume" "$out/bank/real-$(basename "$volume")"
done
# The log of a native install, launchers and registry store kept in the work folder.
HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_DESKTOP_DIR=$work/home/Desktop \
  "$setup" /S "/LOG=$work/run.log" "$work/example.exe" "/D=$work/installed" >/dev/null 2>&1
mkdir -p "$out/install_log"
found=0
for log in "$work"/installed/*.log "$work"/installed/*/*.log; do
  [ -f "$log" ] || continue
  cp "$log" "$out/install_log/real-$(basename "$log")"
  found=$((found + 1))
done
[ $found -gt 0 ] || echo "real-seeds: the native install wrote no log (see $work/run.log)" >&2
echo "real-seeds: $(find "$out" -type f | wc -l) seeds in $out"
