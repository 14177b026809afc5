#!/usr/bin/env bash
# Products of today's size: a product of about 9 GiB with a stored file of
# 4.5 GiB and a gzip-packed file of 4.25 GiB is packed into volume files of
# the default size (the large files cut into pieces over them), read back by
# setup-pack inspect, banktool and setup-check, installed natively and under
# wine64 and compared byte for byte, then deleted. The source files are
# sparse with marks at the places where 32-bit sizes would break, so packing
# and installing cost seconds of CPU. An older package (packed before files
# could be cut into pieces, kept in tests/fixtures) still installs.
# Uses build/native and build/win64 (or $SETUP_PACK, $NATIVE_SETUP,
# $WIN64_SETUP); builds nothing itself. Needs about 14 GiB free where mktemp
# puts its directory.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
tools=$root/build/native/src/Tools
pack=${SETUP_PACK:-$tools/setup-pack/setup-pack}
native=${NATIVE_SETUP:-$root/build/native/src/App/setup}
stub=${WIN64_SETUP:-$root/build/win64/src/App/setup.exe}
banktool=$tools/banktool/banktool
check=$tools/setup-check/setup-check
for f in "$pack" "$native" "$stub" "$banktool" "$check"; do
  if [ ! -f "$f" ]; then
    echo "large-files check: $f is missing (build the native and win64 presets first)"
    exit 1
  fi
done
pack=$(readlink -f "$pack")
native=$(readlink -f "$native")
stub=$(readlink -f "$stub")
check_name=large-files
. "$root/tests/checks/common.bash"
crlf() { printf '%s\r\n' "$@"; }

# The volume files (4.5 GiB) and one installation (8.75 GiB) at a time.
need_kib=$((14 * 1024 * 1024))
free_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ]; then
  echo "large-files check FAILED: $((free_kib / 1024 / 1024)) GiB free in $work, 14 GiB needed"
  exit 1
fi

GiB=$((1 << 30))
# A sparse file of size bytes with a mark of 8 bytes at each offset given
# (an offset past the end is taken from the end).
sparse() {
  local file=$1 size=$2
  shift 2
  truncate -s "$size" "$file"
  local at
  for at in "$@"; do
    [ "$at" -ge "$size" ] && at=$((size - 8))
    printf 'M%07x' $((at & 0xFFFFFFF)) | dd of="$file" bs=1 seek="$at" conv=notrunc status=none
  done
}
edges=(0 $((GiB * 2 - 4)) $((GiB * 2)) $((GiB * 4 - 4)) $((GiB * 4)) $((GiB * 4 + 1)) $((GiB * 9)))

# --- the product ---
mkdir -p product/Data product/Movies
printf 'MZ not really a game\n' >product/game.exe
printf 'MZ not really an uninstaller\n' >product/UnInstall.exe
seq 1 5000 >product/Data/small.txt
sparse product/Data/world.pak $((GiB * 9 / 2)) "${edges[@]}" $((GiB * 2 - 1048576 - 100))
sparse product/Movies/intro.bik $((GiB * 17 / 4)) "${edges[@]}"
crlf 'A:Largegame' 'L:auto' 'I:N:C:\Games\Large' 'R:Software\Largegame' \
  'U:D:UnInstall.exe:Largegame:Largegame' 'Q:directx:no' 'Q:openAL:no' \
  'D:Data:Data' 'D:Movies:Movies' 'F:game.exe:game.exe' 'F:UnInstall.exe:UnInstall.exe' >setup.dat
crlf 'LANGUAGE,English' 'SETUP_STR_APP_NAME,"%0 Setup"' 'SETUP_STR_ERR_FILE_CRC,"CRC error: %1"' \
  'SETUP_STR_ERR_FILE_READ,"Cannot read %1"' 'SETUP_STR_BIN_FILE_NOT_FOUND,"setup01.bin is missing"' \
  'SETUP_STR_RESULT_ERROR,"Setup failed"' >setup.csv
total=0
for size in $(find product -type f -printf '%s\n'); do total=$((total + size)); done

# --- pack into volume files of the default size ---
echo "large-files: packing ($SECONDS s)"
mkdir pkg
"$pack" build --quiet --stub "$stub" --script setup.dat --strings setup.csv --payload product \
  --gzip 'Movies/*' --level 1 --volumes files -o pkg/setup.exe >pack.txt 2>&1 ||
  fail "setup-pack build: $(tail -n3 pack.txt)"
volumes=$(ls pkg/setup*.bin 2>/dev/null | wc -l)
[ "$volumes" = 3 ] || fail "$volumes volume files instead of 3: $(ls -l pkg)"
for v in pkg/setup*.bin; do
  size=$(stat -c %s "$v")
  [ "$size" -le $((GiB * 2 - 1048576)) ] || fail "$v has $size bytes, more than 2 GiB less 1 MiB"
done

# --- the tools read the pieces ---
"$pack" inspect pkg/setup.exe >inspect.txt 2>&1 || fail "inspect: $(grep PROBLEM inspect.txt | head -n3)"
grep -q "^pieces Data\\\\world.pak	$((GiB * 9 / 2)) bytes" inspect.txt ||
  fail "inspect does not show world.pak's pieces: $(grep -i world inspect.txt | head -n3)"
grep -q '^ok Movies\\intro.bik.gz	'$((GiB * 17 / 4)) inspect.txt ||
  fail "inspect did not unpack intro.bik.gz whole: $(grep -i intro inspect.txt | head -n3)"
"$banktool" list pkg/setup01.bin >list.txt 2>&1 || fail "banktool list: $(head -n3 list.txt)"
grep -q "^data\\\\world.pak	span	$((GiB * 9 / 2))	" list.txt ||
  fail "banktool list does not show world.pak as a file in pieces: $(head -n5 list.txt)"
"$check" pkg/setup.exe >check.txt 2>&1 || fail "setup-check: $(grep -iE 'error|problem' check.txt | head -n3)"

# Compares an installed tree with the product (the installation log aside),
# then deletes it: the disk holds one installation at a time.
compare_and_delete() {
  local where=$1 what=$2 f
  for f in game.exe UnInstall.exe Data/small.txt Data/world.pak Movies/intro.bik; do
    cmp -s "product/$f" "$where/$f" || fail "$what: $f differs from the product"
  done
  rm -rf "$where"
}

# --- native install ---
echo "large-files: installing natively ($SECONDS s)"
"$native" /S /LOG="$work/native.log" pkg/setup.exe /D="$work/native" >/dev/null 2>&1
status=$?
[ "$status" = 0 ] || fail "native install: status $status: $(grep -iE 'message|error' native.log | head -n3)"
grep -q "^Bytes: $total\$" native.log || fail "native run log: $(grep Bytes native.log), $total expected"
compare_and_delete native "native install"

# --- wine64 install in a fresh prefix, started from the package's directory ---
echo "large-files: installing under wine64 ($SECONDS s)"
prefix=$work/wineprefix
wine_prefix "$prefix"
(cd pkg && WINEPREFIX="$prefix" timeout 600 "$WINELOADER" setup.exe /S /LOG=wine.log '/D=C:\Games\Large' \
  >/dev/null 2>&1)
status=$?
[ "$status" = 0 ] || fail "wine install: status $status: $(grep -iE 'message|error' pkg/wine.log | head -n3)"
grep -q "^Bytes: $total" pkg/wine.log || fail "wine run log: $(grep Bytes pkg/wine.log), $total expected"
compare_and_delete "$prefix/drive_c/Games/Large" "wine install"
rm -rf pkg product

# --- an older package installs as before, natively and under wine64 ---
echo "large-files: older packages ($SECONDS s)"
mkdir older && tar -C older -xJf "$root/tests/fixtures/older-package.tar.xz"
for kind in embedded volume-files; do
  "$native" /S /LOG="$work/older-$kind.log" "older/$kind/setup.exe" /D="$work/older-$kind" \
    >/dev/null 2>&1
  status=$?
  [ "$status" = 0 ] || fail "older package ($kind), native: status $status"
  (cd "older-$kind" && sha256sum -c --quiet "$work/older/payload.sha256" >/dev/null 2>&1) ||
    fail "older package ($kind), native: the files differ"
  # The installer of this build, given the older package.
  cp "$stub" "older/$kind/new-setup.exe"
  (cd "older/$kind" && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" new-setup.exe /S /LOG=wine.log \
    setup.exe "/D=C:\\Games\\Older-$kind" >/dev/null 2>&1)
  status=$?
  [ "$status" = 0 ] || fail "older package ($kind), wine: status $status"
  (cd "$prefix/drive_c/Games/Older-$kind" && sha256sum -c --quiet "$work/older/payload.sha256" \
    >/dev/null 2>&1) || fail "older package ($kind), wine: the files differ"
done

WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -w >/dev/null 2>&1
finish_check
