#!/usr/bin/env bash
# A killed installation is undone at the next start: the installer is ended
# at once (as kill -9 or a power loss would) at several points of a real
# install over an existing one (between files, in the middle of a large gzip
# file, while the logs are written), natively and under wine64; the next
# start undoes the killed run before it asks anything, and the tree is then
# exactly as it was before the first run, the player's own files included.
# SIGTERM natively and the end of the session under wine64 roll back at
# once during the copy, like a cancel.
# Uses build/native and build/win64 (or $SETUP_PACK, $NATIVE_SETUP,
# $WIN64_SETUP); builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
pack=$(readlink -f "${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}")
native=$(readlink -f "${NATIVE_SETUP:-$root/build/native/src/App/setup}")
stub=$(readlink -f "${WIN64_SETUP:-$root/build/win64/src/App/setup.exe}")
for f in "$pack" "$native" "$stub"; do
  [ -f "$f" ] || { echo "kill-recovery check: $f is missing (build the native and win64 presets first)"; exit 1; }
done
check_name=kill-recovery
. "$root/tests/checks/common.bash"
crlf() { printf '%s\r\n' "$@"; }

# --- a product of a few small files and one large gzip file ---
mkdir -p product/Data product/Levels
for i in 1 2 3 4 5 6; do printf 'small file %s\n' "$i" >"product/Data/file$i.txt"; done
printf 'installed settings\n' >product/Data/settings.cfg
printf 'MZ the uninstaller\n' >product/UnInstall.exe  # the U line's, which setup-pack wants packed
seq 1 1500000 | sed 's/^/level line /' >product/Levels/big.pak  # about 26 MB: many chunks
crlf 'A:Killtest' 'L:30000000' 'I:N:C:\Games\Killtest' 'R:Software\Killtest' \
  'U:D:UnInstall.exe:Killtest:Killtest' 'Q:directx:no' 'Q:openAL:no' \
  'D:Data:Data' 'D:Levels:Levels' 'F:UnInstall.exe:UnInstall.exe' >setup.dat
crlf 'LANGUAGE,English' 'SETUP_STR_APP_NAME,"%0 Setup"' 'SETUP_STR_ERR_FILE_READ,"Cannot read %1"' \
  'SETUP_STR_RESULT_ERROR,"Setup failed"' >setup.csv
mkdir -p pkg support
"$pack" build --stub "$stub" --script setup.dat --strings setup.csv --payload product --support support \
  --gzip 'Levels/*' --quiet -o pkg/setup.exe >pack.log 2>&1 || { cat pack.log; fail "packing"; finish_check; }

# The folder as a player has it before the run: an earlier install with a
# settings file of theirs (which the install replaces), a save game, and an
# earlier log.
earlier() {
  rm -rf "$1"
  mkdir -p "$1/Data" "$1/Saves"
  printf "the player's settings\n" >"$1/Data/settings.cfg"
  chmod a-w "$1/Data/settings.cfg"
  printf 'slot 1\n' >"$1/Saves/slot1.sav"
  printf 'Killtest\r\nF:old entry\r\n' >"$1/UnInstall.log"
}
# Every path below a folder with its type, mode and contents' checksum.
snapshot() {
  (cd "$1" && find . -printf '%y %m %p\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

points=(file:2 file:4 file:8 chunk:3 chunk:40 log:1)

# --- natively ---
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
for point in "${points[@]}"; do
  dest=$work/native-$point
  earlier "$dest"
  snapshot "$dest" >before.txt
  (cd pkg && GS_TEST_CRASH_AT=$point "$native" /S setup.exe /D="$dest" >/dev/null 2>&1)
  status=$?
  [ "$status" = 137 ] || fail "native, killed at $point: status $status (the point was not reached?)"
  (cd pkg && GS_TEST_CRASH_AT=recovered:1 "$native" /S /LOG="$work/native-next.log" setup.exe /D="$dest" \
    >/dev/null 2>&1)
  status=$?
  [ "$status" = 137 ] || fail "native, next start after $point: no journal was undone (status $status)"
  grep -q 'interrupted' "$work/native-next.log" || fail "native, next start after $point: no message"
  snapshot "$dest" >after.txt
  diff before.txt after.txt >diff.txt || fail "native, killed at $point: the tree differs: $(head -n 6 diff.txt)"
  ls "$TMPDIR"/*.journal >/dev/null 2>&1 && fail "native, $point: the journal was left"
done
# A third start then installs normally and keeps the save game.
dest=$work/native-file:4
(cd pkg && "$native" /S setup.exe /D="$dest" >/dev/null 2>&1) || fail "native install after a recovery failed"
cmp -s "$dest/Levels/big.pak" product/Levels/big.pak || fail "native install after a recovery: big.pak differs"
[ -f "$dest/Saves/slot1.sav" ] || fail "native install after a recovery: the save game is gone"
ls "$dest"/Data/*.setup-* >/dev/null 2>&1 && fail "native install after a recovery: backups were left"
# SIGTERM in the middle of the large file: taken as a cancel, the run rolls
# back itself and ends with status 2.
dest=$work/native-term
earlier "$dest"
snapshot "$dest" >before.txt
(cd pkg && GS_TEST_TERM_AT=chunk:5 "$native" /S /LOG="$work/term.log" setup.exe /D="$dest" >/dev/null 2>&1)
status=$?
[ "$status" = 2 ] || fail "native, SIGTERM during the copy: status $status instead of 2 (cancelled)"
snapshot "$dest" >after.txt
diff before.txt after.txt >diff.txt || fail "native, SIGTERM during the copy: the tree differs: $(head -n 6 diff.txt)"
ls "$TMPDIR"/*.journal >/dev/null 2>&1 && fail "native, SIGTERM: the journal was left"
unset TMPDIR

# --- under wine64 ---
. "$root/scripts/wine-env.sh"
# A display of its own before the prefix starts (its desktop takes the
# display it starts with): the hidden window that hears the end of the
# session needs one.
trap 'stop_display; rm -rf "$work"' EXIT
start_display || fail "no virtual display"
prefix=$work/wineprefix
wine_prefix "$prefix"
for point in file:4 chunk:3 log:1; do
  dest=$prefix/drive_c/Games/Killtest
  earlier "$dest"
  snapshot "$dest" >before.txt
  (cd pkg && GS_TEST_CRASH_AT=$point WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S \
    '/D=C:\Games\Killtest' >/dev/null 2>&1)
  status=$?
  [ "$status" = 137 ] || fail "wine64, killed at $point: status $status"
  (cd pkg && GS_TEST_CRASH_AT=recovered:1 WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S \
    /LOG=next.log '/D=C:\Games\Killtest' >/dev/null 2>&1)
  status=$?
  [ "$status" = 137 ] || fail "wine64, next start after $point: no journal was undone (status $status)"
  snapshot "$dest" >after.txt
  diff before.txt after.txt >diff.txt || fail "wine64, killed at $point: the tree differs: $(head -n 6 diff.txt)"
done
# The end of the session in the middle of the large file: the unattended
# run cancels, rolls back and ends with status 2 before it lets the system go.
dest=$prefix/drive_c/Games/Killtest
earlier "$dest"
snapshot "$dest" >before.txt
(cd pkg && GS_TEST_TERM_AT=chunk:5 WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S \
  /LOG=session.log '/D=C:\Games\Killtest' >/dev/null 2>&1)
status=$?
[ "$status" = 2 ] || fail "wine64, end of the session during the copy: status $status instead of 2 (cancelled):
$(head -n 20 pkg/session.log)"
snapshot "$dest" >after.txt
diff before.txt after.txt >diff.txt || fail "wine64, end of the session: the tree differs: $(head -n 6 diff.txt)"
[ -n "$(find "$prefix/drive_c/users" -name "*.journal")" ] && fail "wine64, end of the session: the journal was left"
WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -k >/dev/null 2>&1

finish_check
