#!/usr/bin/env bash
# Packing throughput of setup-pack beside tar -czf on the same payload, in
# the same run: every file gzip-packed at the same deflate level (setup-pack
# compresses files on all processors; gzip uses one), then the payload stored
# as it is and LZSS-packed. Figures are MB/s of payload (10^6 bytes).
#
#   bash bench/pack-bench.sh [MB of payload, default 64] [deflate level, default 9]
#
# Then the same beside makensis on few large and many small files (below).
# Uses build/native's setup-pack and build/win64's setup.exe as the stub (or
# $SETUP_PACK and $WIN64_SETUP).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pack=$(readlink -f "${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}")
stub=$(readlink -f "${WIN64_SETUP:-$root/build/win64/src/App/setup.exe}")
megabytes=${1:-64}
level=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A payload like a game's: text-like tables, numbers and incompressible media,
# in files of 1 to 6 MB.
mkdir -p payload/Data payload/Media payload/Text
python3 - "$megabytes" <<'EOF'
import os, random, sys
random.seed(7)
total = int(sys.argv[1]) * 1000000
words = [("".join(random.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(random.randint(2, 9))))
         for _ in range(3000)]
made, n = 0, 0
while made < total:
    size = min(random.randint(1, 6) * 1000000, total - made)
    kind = n % 3
    if kind == 0:
        path = f"payload/Text/table{n:03}.txt"
        parts, length = [], 0
        while length < size:
            line = " ".join(random.choice(words) for _ in range(12)) + "\n"
            parts.append(line)
            length += len(line)
        data = "".join(parts).encode()[:size]
    elif kind == 1:
        path = f"payload/Data/values{n:03}.dat"
        data = b"".join(random.randint(0, 5000).to_bytes(4, "little") for _ in range(size // 4))
    else:
        path = f"payload/Media/clip{n:03}.bik"
        data = os.urandom(size)
    with open(path, "wb") as f:
        f.write(data)
    made += len(data)
    n += 1
EOF
printf 'A:Bench\r\nL:auto\r\nD:Data:Data\r\nD:Media:Media\r\nD:Text:Text\r\n' >setup.dat
printf 'LANGUAGE,English\r\n' >setup.csv
bytes=$(du -sb payload | cut -f1)
files=$(find payload -type f | wc -l)
echo "payload: $files files, $bytes bytes; deflate level $level; $(nproc) processors"

# Seconds of one command, best of two.
timed() {
  local best="" start end t
  for _ in 1 2; do
    rm -rf out && mkdir out
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
rate() { echo "scale=1; $bytes / 1000000 / $1" | bc -l; }
row() { printf '%-44s %7.2f s %8s MB/s  %11s bytes\n' "$1" "$2" "$(rate "$2")" "$3"; }

common=(--stub "$stub" --script setup.dat --strings setup.csv --payload payload --quiet)
t=$(timed "$pack" build "${common[@]}" --gzip '*' --level "$level" -o out/setup.exe)
row "setup-pack, every file gzip -$level" "$t" "$(stat -c %s out/setup.exe)"
t1=$(timed "$pack" build "${common[@]}" --gzip '*' --level "$level" --threads 1 -o out/setup.exe)
row "setup-pack, every file gzip -$level, 1 thread" "$t1" "$(stat -c %s out/setup.exe)"
tt=$(timed tar -I "gzip -$level" -cf out/payload.tar.gz payload)
row "tar -czf (gzip -$level)" "$tt" "$(stat -c %s out/payload.tar.gz)"
t=$(timed "$pack" build "${common[@]}" -o out/setup.exe)
row "setup-pack, stored" "$t" "$(stat -c %s out/setup.exe)"
t=$(timed tar -cf out/payload.tar payload)
row "tar -cf (stored)" "$t" "$(stat -c %s out/payload.tar)"
t=$(timed "$pack" build "${common[@]}" --lzss '*' -o out/setup.exe)
row "setup-pack, every file LZSS" "$t" "$(stat -c %s out/setup.exe)"

# Beside the other installer's packer (makensis, zlib, not solid: one core),
# on few large files and on many small ones (bench/make-payloads.py --shape
# peers: 8 files of 50 MB, half text-like and half random; 5,000 files of
# 1-200 KB). Wall seconds (best of two) and the CPU seconds of that run: on
# a machine shared with other work the CPU seconds say what each costs, the
# wall seconds what was had of the processors then.
command -v makensis >/dev/null || { echo "makensis is missing: no comparison (bash scripts/install-deps.sh)"; exit 0; }
python3 "$root/bench/make-payloads.py" peers --shape peers
printf 'A:Bench\r\nL:auto\r\nD:Data:Data\r\n' >peers.dat
# "wall cpu" of one command, the run of the better wall time of two.
costs() {
  local best="" line
  for _ in 1 2; do
    rm -rf out && mkdir out
    line=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 | tail -n1)
    line=$(echo "$line" | awk '{printf "%.2f %.2f", $1, $2 + $3}')
    if [ -z "$best" ] || [ "$(echo "${line% *} < ${best% *}" | bc -l)" = 1 ]; then best=$line; fi
  done
  echo "$best"
}
echo
echo "beside makensis (zlib); $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %9s %9s %12s\n' "" "wall s" "CPU s" "bytes"
for shape in large small; do
  cat >peer.nsi <<NSI
Unicode true
Target amd64-unicode
SetCompressor zlib
OutFile "$work/out/peer.exe"
InstallDir "C:\\Bench"
RequestExecutionLevel user
Section
  SetOutPath "\$INSTDIR\\Data"
  File /r "$work/peers/$shape/Data/*"
SectionEnd
NSI
  name=$([ "$shape" = large ] && echo "few-large" || echo "many-small")
  ours=$(costs "$pack" build --stub "$stub" --script peers.dat --strings setup.csv \
    --payload "peers/$shape" --gzip '*' --quiet -o out/setup.exe)
  printf '%-34s %9s %9s %12s\n' "$name: setup-pack --gzip '*'" $ours "$(stat -c %s out/setup.exe)"
  one=$(costs "$pack" build --stub "$stub" --script peers.dat --strings setup.csv \
    --payload "peers/$shape" --gzip '*' --threads 1 --quiet -o out/setup.exe)
  printf '%-34s %9s %9s %12s\n' "$name: the same, 1 thread" $one "$(stat -c %s out/setup.exe)"
  peer=$(costs makensis -V1 peer.nsi)
  printf '%-34s %9s %9s %12s\n' "$name: makensis" $peer "$(stat -c %s out/peer.exe)"
  echo "$name: makensis / setup-pack: $(echo "scale=2; ${peer% *} / ${ours% *}" | bc -l) wall," \
    "$(echo "scale=2; ${peer#* } / ${ours#* }" | bc -l) CPU;" \
    "1 thread: $(echo "scale=2; ${peer% *} / ${one% *}" | bc -l) wall"
done
