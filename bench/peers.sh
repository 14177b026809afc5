#!/usr/bin/env bash
# This installer beside another installer and the platform's own limits, in
# one run on the same generated payloads (bench/make-payloads.py --shape peers):
#   few-large   8 files, 400 MB, half text-like and half random
#   many-small  5,000 files of 1-200 KB, about 150 MB, in 150 folders
# Each payload is packed with setup-pack build --gzip '*' and with makensis
# (zlib, not solid, amd64 stub), then timed RUNS times (medians reported):
#   native       our setup /S, natively
#   wine64       our setup.exe /S under wine64
#   peer-wine64  the makensis installer /S under wine64
#   tar-xzf      tar -xzf of the same tree
#   raw-win32    raw-copy.exe under wine64: CreateFileW/ReadFile/WriteFile of
#                the unpacked tree, the platform's own cost per file
#   inflate-1    inflate-limit natively: zlib inflate + CRC + write of a gzip
#                tree on one core
# Every installed tree is checked against the payload by SHA-256. Each run's
# peak memory is reported beside its time.
#   bash bench/peers.sh [RUNS] [NATIVE_BUILD] [WIN64_BUILD]
#                         (defaults: 3, build/native, build/win64)
# Needs the native build (setup, setup-pack, bench/inflate-limit), the win64
# build (setup.exe, bench/raw-copy.exe), makensis and wine64
# (bash scripts/install-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
native=${2:-build/native}
win64=${3:-build/win64}
. scripts/wine-env.sh
setup=$native/src/App/setup
pack=$native/src/Tools/setup-pack/setup-pack
inflate=$native/bench/inflate-limit
stub=$win64/src/App/setup.exe
rawcopy=$win64/bench/raw-copy.exe
for needed in "$setup" "$pack" "$inflate" "$stub" "$rawcopy"; do
  [ -e "$needed" ] || { echo "$needed is missing: build the native and win64 presets first"; exit 1; }
done
command -v makensis >/dev/null || { echo "makensis is missing: bash scripts/install-deps.sh"; exit 1; }

work=$(mktemp -d /tmp/gs-bench-peers.XXXXXX)
prefix=$work/wineprefix
wineserver=$(dirname "$WINELOADER")/wineserver
cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 bench/make-payloads.py "$work" --shape peers
wine_prefix "$prefix"
# One server for the whole run: no run pays for starting it.
WINEPREFIX=$prefix "$wineserver" -p
winedest=$prefix/drive_c/Bench
nativedest=$work/dest
printf 'LANGUAGE,English\r\n' >"$work/setup.csv"

# The Windows form of a path under / (drive Z:).
winpath() { echo "Z:${1//\//\\}"; }

# Seconds of one command, to the millisecond; its peak memory (KiB, of the
# largest process it ran) is left in $work/peak.
seconds() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/peak" "$@" >"$work/run.out" 2>&1 ||
    { echo "failed: $*" >&2; cat "$work/run.out" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000)) | awk '{printf "%.3f", $1 / 1000}'
}

# The tree under DIR/Data against the payload's sums.
verify() {  # dir payload what
  (cd "$1" && find Data -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/got.sha"
  cmp -s "$work/got.sha" "$work/$2.sha" || { echo "$3: the installed tree differs from the payload" >&2; exit 1; }
}

fresh() { rm -rf "$nativedest" "$winedest"; sync; }

measure() {  # what payload: prints seconds after checking the tree
  local what=$1 payload=$2 s dir
  fresh
  case $what in
    native)
      s=$(seconds "$setup" /S "$work/$payload.exe" "/D=$nativedest") dir=$nativedest ;;
    wine64)
      s=$(seconds env WINEPREFIX="$prefix" "$WINE_LOADER_BIN" "$work/$payload.exe" /S '/D=C:\Bench') dir=$winedest ;;
    peer-wine64)
      s=$(seconds env WINEPREFIX="$prefix" "$WINE_LOADER_BIN" "$work/peer-$payload.exe" /S '/D=C:\Bench') dir=$winedest ;;
    tar-xzf)
      mkdir -p "$nativedest"
      s=$(seconds tar -xzf "$work/$payload.tgz" -C "$nativedest") dir=$nativedest ;;
    raw-win32)
      mkdir -p "$winedest"
      s=$(seconds env WINEPREFIX="$prefix" "$WINE_LOADER_BIN" "$work/raw-copy.exe" "$(winpath "$work/$payload/Data")" 'C:\Bench\Data')
      dir=$winedest ;;
    inflate-1)
      mkdir -p "$nativedest"
      s=$(seconds "$inflate" "$work/gz-$payload/Data" "$nativedest/Data") dir=$nativedest ;;
  esac
  verify "$dir" "$payload" "$what ($payload)"
  echo "$s $(cat "$work/peak")"
}

cp "$rawcopy" "$work/raw-copy.exe"
measures=(native wine64 peer-wine64 tar-xzf raw-win32 inflate-1)
for payload in large small; do
  src=$work/$payload
  (cd "$src" && find Data -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/$payload.sha"
  printf 'A:Bench\r\nI:N:C:\\Bench\r\nL:auto\r\nD:Data:Data\r\n' >"$work/$payload.dat"
  "$pack" build --quiet --stub "$stub" --script "$work/$payload.dat" --strings "$work/setup.csv" \
    --payload "$src" --gzip '*' -o "$work/$payload.exe"
  cat >"$work/peer-$payload.nsi" <<NSI
Unicode true
Target amd64-unicode
SetCompressor zlib
OutFile "$work/peer-$payload.exe"
InstallDir "C:\\Bench"
RequestExecutionLevel user
Section
  SetOutPath "\$INSTDIR\\Data"
  File /r "$src/Data/*"
SectionEnd
NSI
  makensis -V1 "$work/peer-$payload.nsi" >/dev/null
  tar -czf "$work/$payload.tgz" -C "$src" Data
  mkdir "$work/gz-$payload" && cp -r "$src/Data" "$work/gz-$payload/"
  find "$work/gz-$payload/Data" -type f -print0 | xargs -0 -n 64 -P 2 gzip -9 -n
done

echo "load at the start of the timed runs: $(cut -d' ' -f1-3 /proc/loadavg)"
# Round after round, every measure once, so that a slow spell of a shared
# machine falls on all of them alike.
declare -A times peaks
for run in $(seq "$runs"); do
  for payload in large small; do
    for what in "${measures[@]}"; do
      read -r s k < <(measure "$what" "$payload")
      [ -n "${k:-}" ] || exit 1
      times[$payload.$what]+="$s "
      peaks[$payload.$what]+="$k "
    done
  done
  echo "round $run of $runs done (load $(cut -d' ' -f1 /proc/loadavg))"
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

{
  for payload in large small; do
    for what in "${measures[@]}"; do
      echo "$payload $what ${times[$payload.$what]}"
      echo "$payload $what.peak ${peaks[$payload.$what]}"
    done
  done
} | python3 -c '
import statistics, sys
t = {}
for line in sys.stdin:
    payload, what, *values = line.split()
    t[payload, what] = statistics.median(float(v) for v in values)
names = {"large": "few-large", "small": "many-small"}
order = ["native", "wine64", "peer-wine64", "tar-xzf", "raw-win32", "inflate-1"]
print()
print("medians of %s runs, seconds" % "'"$runs"'")
print("%-12s" % "" + "".join("%13s" % w for w in order))
for p in ("large", "small"):
    print("%-12s" % names[p] + "".join("%13.2f" % t[p, w] for w in order))
print()
print("peak memory, MiB (medians; the largest process of each run)")
print("%-12s" % "" + "".join("%13s" % w for w in order))
for p in ("large", "small"):
    print("%-12s" % names[p] + "".join("%13.1f" % (t[p, w + ".peak"] / 1024) for w in order))
print("wine64 aim: under 32 MiB")
print()
ratios = [
    ("wine64 / raw-win32", "wine64", "raw-win32", {"small": 1.1}),
    ("wine64 / peer-wine64", "wine64", "peer-wine64", {"large": 0.5}),
    ("native / inflate-1", "native", "inflate-1", {"large": 0.6, "small": 1.5}),
    ("native / tar-xzf", "native", "tar-xzf", {}),
    ("peer-wine64 / raw-win32", "peer-wine64", "raw-win32", {}),
]
print("%-26s %16s %16s" % ("ratio (aim)", names["large"], names["small"]))
for label, a, b, aims in ratios:
    cells = []
    for p in ("large", "small"):
        aim = " (<=%.1f)" % aims[p] if p in aims else ""
        cells.append("%16s" % ("%.2f%s" % (t[p, a] / t[p, b], aim)))
    print("%-26s %s" % (label, " ".join(cells)))
'
