#!/usr/bin/env bash
# Destination folders given with /D=, end to end. Under wine64: folders of
# 239, 240, 259, 260 and 300 characters and one written with two final
# backslashes install (status 0, "Installed to" the folder's one form, a log
# whose every entry has single separators) and uninstall to nothing with the
# product's own uninstaller; a relative folder, a network share, a device
# path and a drive the system lacks end with status 3, a message naming the
# problem, no "Installed to" and nothing made. Natively the same for a long
# folder, two final separators, a relative folder and a drive path.
# Uses build/native and build/win64; builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
pack=$(readlink -f "${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}")
native=$(readlink -f "${NATIVE_SETUP:-$root/build/native/src/App/setup}")
stub=$(readlink -f "${WIN64_SETUP:-$root/build/win64/src/App/setup.exe}")
uninstaller=$root/build/win64/src/App/uninstall.exe
for f in "$pack" "$native" "$stub" "$uninstaller"; do
  [ -f "$f" ] || { echo "destinations check: $f is missing (build the native and win64 presets first)"; exit 1; }
done
check_name=destinations
. "$root/tests/checks/common.bash"
crlf() { printf '%s\r\n' "$@"; }

mkdir -p product/Data support
printf 'MZ the game\n' >product/game.exe
printf 'level\n' >product/Data/a.pak
crlf 'A:Far' 'L:1000' 'I:N:C:\Games\Far' 'R:Software\Far' 'U:D:Uninstall.exe:Far:Far' \
  'Q:directx:no' 'Q:openAL:no' 'F:game.exe:game.exe' 'F:Uninstall.exe:Uninstall.exe' 'D:Data:Data' >setup.dat
mkdir -p pkg
"$pack" build --stub "$stub" --script setup.dat --strings "$root/examples/setup.csv" --payload product \
  --support support --uninstaller "$uninstaller" --quiet -o pkg/setup.exe >pack.log 2>&1 ||
  { cat pack.log; fail "packing"; finish_check; }

# long_dir ROOT N: ROOT and names of at most 50 characters, N characters in all.
long_dir() {
  local p=$1 n=$2 left
  while [ ${#p} -lt "$n" ]; do
    left=$((n - ${#p} - 1))
    if [ "$left" -lt 1 ]; then p="${p}x"; continue; fi
    p="$p$3$(printf '%*s' $((left > 50 ? 50 : left)) '' | tr ' ' d)"
  done
  printf '%s' "$p"
}

# A log's entries, each with one separator between names.
single_separators() { ! tail -n +2 "$1" | tr -d '\r' | grep -E '\\\\|//' >/dev/null; }

. "$root/scripts/wine-env.sh"
prefix=$work/wineprefix
wine_prefix "$prefix"
trap 'WINEPREFIX=$prefix "$(dirname "$WINELOADER")/wineserver" -k 2>/dev/null; rm -rf "$work"' EXIT
wine() { (cd pkg && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" "$@" >/dev/null 2>&1); }

for given in $(for n in 239 240 259 260 300; do long_dir 'C:\Long' "$n" '\'; echo; done) 'C:\Games\Two\\'; do
  label="/D= of ${#given} characters"
  case $given in *'\\') label="/D= ending in two backslashes" ;; esac
  folder=${given%%\\\\}
  unix=$prefix/drive_c/$(printf '%s' "${folder#C:\\}" | tr '\\' /)
  rm -f pkg/run.log
  wine setup.exe /S /LOG=run.log "/D=$given"
  status=$?
  [ "$status" = 0 ] || { fail "$label: status $status: $(grep -a -m2 Message pkg/run.log)"; continue; }
  grep -aqxF "Installed to: $folder" pkg/run.log || fail "$label: $(grep -a 'Installed to' pkg/run.log)"
  diff -r --exclude=Uninstall.exe --exclude=Uninstall.log product "$unix" >diff.txt 2>&1 || fail "$label: $(head -n 3 diff.txt)"
  [ -f "$unix/Uninstall.log" ] || { fail "$label: no Uninstall.log"; continue; }
  grep -aqF "F:$folder\\game.exe" "$unix/Uninstall.log" || fail "$label: the log does not name $folder\\game.exe"
  single_separators "$unix/Uninstall.log" || fail "$label: doubled separators in the log: $(grep -a -m1 -E '\\\\\\\\|//' "$unix/Uninstall.log")"
  # The product's own uninstaller takes everything away again.
  (cd "$unix" && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" ./Uninstall.exe /S >/dev/null 2>&1)
  status=$?
  [ "$status" = 0 ] || fail "$label: uninstall status $status"
  # Whatever the uninstaller left running to remove itself has ended.
  WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -w
  [ -e "$unix" ] && fail "$label: left after the uninstall: $(cd "$unix" && find . | head -n 5 | tr '\n' ' ')"
done

# Folders that can never be used: status 3 (not a cancel) with the reason.
while IFS='|' read -r given says; do
  rm -f pkg/run.log
  before=$(cd "$prefix/drive_c" && find . -path './users' -prune -o -print | sort)
  wine setup.exe /S /LOG=run.log "/D=$given"
  status=$?
  [ "$status" = 3 ] || fail "$given: status $status, not 3"
  grep -aq "$says" pkg/run.log || fail "$given: no message saying \"$says\": $(grep -a -m2 Message pkg/run.log)"
  grep -aqi memory pkg/run.log && fail "$given: a message speaks of memory"
  grep -aq 'Installed to' pkg/run.log && fail "$given: the run log says $(grep -a 'Installed to' pkg/run.log)"
  after=$(cd "$prefix/drive_c" && find . -path './users' -prune -o -print | sort)
  [ "$before" = "$after" ] || fail "$given: made $(diff <(echo "$before") <(echo "$after") | grep '^>' | head -n 3 | tr '\n' ' ')"
  ls pkg | grep -qv -e '^setup.exe$' -e '^run.log$' && fail "$given: made $(ls pkg | tr '\n' ' ') beside the package"
done <<'CASES'
Games\Relative|is not a full path
\\server\share\Far|is on a network share
\\?\C:\Games\Device|names a device
Q:\Games\Far|drive of the folder Q:\\Games\\Far does not exist
CASES
WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -k >/dev/null 2>&1

# Natively: the folder's form, and the refusals.
long=$(long_dir "$work/native" 300 /)
for given in "$long" "$work/native-two//"; do
  folder=${given%//}
  (cd pkg && "$native" /S /LOG="$work/native.log" setup.exe "/D=$given" >/dev/null 2>&1)
  status=$?
  [ "$status" = 0 ] || { fail "native, ${#given} characters: status $status: $(grep -m2 Message "$work/native.log")"; continue; }
  grep -qxF "Installed to: $folder" "$work/native.log" || fail "native: $(grep 'Installed to' "$work/native.log")"
  grep -qF "F:$folder\\game.exe" "$folder/Uninstall.log" || fail "native: the log does not name $folder\\game.exe"
  single_separators "$folder/Uninstall.log" || fail "native: doubled separators in the log"
done
for given in 'native-relative/Far' 'C:\Games\Far'; do
  (cd pkg && "$native" /S /LOG="$work/native.log" setup.exe "/D=$given" >/dev/null 2>&1)
  status=$?
  [ "$status" = 3 ] || fail "native $given: status $status, not 3"
  grep -q 'Installed to' "$work/native.log" && fail "native $given: the run log says it installed"
  ls pkg | grep -qv -e '^setup.exe$' -e '^run.log$' && fail "native $given: made $(ls pkg | tr '\n' ' ')"
done
finish_check
