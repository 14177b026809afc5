#!/usr/bin/env bash
# A killed installation is undone at the next start: the installer is ended
# at once (as kill -9 or a power loss would) at several points of a real
# install over an existing one (between files, in the middle of a large gzip
# file, while the logs are written), natively and under wine64; the next
# start undoes the killed run before it asks anything, and the tree is then
# exactly as it was before the first run, the player's own files included.
# A reinstall into another folder killed while it writes the registry or
# makes its shortcuts leaves, after the next start, the registry and the
# shortcut folders exactly as the good installation had them. A reinstall
# killed while it commits (after the run is recorded as complete, between
# the deletions of the replaced files) is finished, never undone: the new
# installation stays whole. The journal lies in the private state folder,
# never in the temporary one. SIGTERM natively and the end of the session
# under wine64 roll back at once during the copy, like a cancel.
# Uses build/native and build/win64 (or $SETUP_PACK, $NATIVE_SETUP,
# $WIN64_SETUP); builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
pack=$(readlink -f "${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}")
# The test builds: only they have crash points.
native=$(readlink -f "${NATIVE_SETUP_TESTHOOKS:-$root/build/native/src/App/setup-testhooks}")
stub=$(readlink -f "${WIN64_SETUP_TESTHOOKS:-$root/build/win64/src/App/setup-testhooks.exe}")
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
  'Q:registry:Language:string:hklm:Software\Killtest\Settings:English' \
  'Q:registry:Path:string:hklm:Software\Killtest\Settings:%(INSTALL_PATH)' \
  'Q:filetype:.ktsave:Killtest.Save:UnInstall.exe:0' \
  'D:Data:Data' 'D:Levels:Levels' 'F:UnInstall.exe:UnInstall.exe' \
  'S:Play Killtest:UnInstall.exe' 'S:Killtest Settings:Data\settings.cfg' 'SD:Killtest:UnInstall.exe' >setup.dat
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
  ls "$TMPDIR"/*.journal >/dev/null 2>&1 && fail "native, $point: a journal in the temporary folder"
  ls "$XDG_DATA_HOME"/game-setup/state/*.journal >/dev/null 2>&1 && fail "native, $point: the journal was left"
done
# A third start then installs normally and keeps the save game.
dest=$work/native-file:4
(cd pkg && "$native" /S setup.exe /D="$dest" >/dev/null 2>&1) || fail "native install after a recovery failed"
cmp -s "$dest/Levels/big.pak" product/Levels/big.pak || fail "native install after a recovery: big.pak differs"
[ -f "$dest/Saves/slot1.sav" ] || fail "native install after a recovery: the save game is gone"
ls "$dest"/Data/*.setup-* >/dev/null 2>&1 && fail "native install after a recovery: backups were left"
# SIGTERM in the middle of the large file: taken as a cancel, the run rolls
# back itself and ends with status 2. Sent from outside, as `kill` sends it,
# once the worker is held in the middle of the file: the copy cannot end
# before the signal is taken, however slow the machine. (The hold ends when
# the run asks the worker to stop; the release file only bounds a run that
# never takes the signal.)
dest=$work/native-term
earlier "$dest"
snapshot "$dest" >before.txt
rm -f "$work/release" "$work/release.held"
(cd pkg && GS_TEST_HOLD_AT=chunk:5 GS_TEST_HOLD_RELEASE="$work/release" exec "$native" /S /LOG="$work/term.log" \
  setup.exe /D="$dest" >/dev/null 2>&1) &
pid=$!
end=$((SECONDS + 120))
while [ ! -e "$work/release.held" ] && [ $SECONDS -lt $end ] && kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
[ -e "$work/release.held" ] || fail "native, SIGTERM during the copy: the worker was never held at chunk 5"
kill -TERM "$pid" 2>/dev/null
wait "$pid"
status=$?
touch "$work/release"
[ "$status" = 2 ] || fail "native, SIGTERM during the copy: status $status instead of 2 (cancelled)"
snapshot "$dest" >after.txt
diff before.txt after.txt >diff.txt || fail "native, SIGTERM during the copy: the tree differs: $(head -n 6 diff.txt)"
ls "$XDG_DATA_HOME"/game-setup/state/*.journal >/dev/null 2>&1 && fail "native, SIGTERM: the journal was left"
# The same signal from inside, at the point itself (GS_TEST_TERM_AT), held
# there until it is taken.
earlier "$dest"
(cd pkg && GS_TEST_TERM_AT=chunk:5 GS_TEST_HOLD_AT=chunk:5 "$native" /S setup.exe /D="$dest" >/dev/null 2>&1)
status=$?
[ "$status" = 2 ] || fail "native, SIGTERM at chunk 5: status $status instead of 2 (cancelled)"
snapshot "$dest" >after.txt
diff before.txt after.txt >diff.txt || fail "native, SIGTERM at chunk 5: the tree differs: $(head -n 6 diff.txt)"

# What the system holds of installations: the registry store and the
# shortcut folders, with their contents.
system_state() {
  cat "$XDG_DATA_HOME/game-setup/registry" 2>/dev/null
  for folder in "$XDG_DATA_HOME/applications" "$XDG_DESKTOP_DIR"; do
    [ -d "$folder" ] && (cd "$folder" && find . -printf '%y %p\n' | sort && find . -type f -exec sha256sum {} + | sort)
  done
}
# A good installation, then a reinstall into another folder killed while it
# writes the registry or makes shortcuts: the next start puts the registry
# and the shortcuts back as the good installation left them.
good=$work/native-good
rm -rf "$good"
(cd pkg && "$native" /S setup.exe /D="$good" >/dev/null 2>&1) || fail "native: the good installation failed"
grep -q "$good" "$XDG_DATA_HOME/game-setup/registry" 2>/dev/null || fail "native: the good installation wrote no registry"
system_state >system-before.txt
snapshot "$good" >good-before.txt
for point in registry:1 registry:4 registry:8 shortcut:1 shortcut:3 log:1; do
  other=$work/native-other
  rm -rf "$other"
  (cd pkg && GS_TEST_CRASH_AT=$point "$native" /S setup.exe /D="$other" >/dev/null 2>&1)
  status=$?
  [ "$status" = 137 ] || fail "native, reinstall killed at $point: status $status (the point was not reached?)"
  (cd pkg && GS_TEST_CRASH_AT=recovered:1 "$native" /S setup.exe /D="$other" >/dev/null 2>&1)
  status=$?
  [ "$status" = 137 ] || fail "native, next start after the reinstall killed at $point: nothing undone (status $status)"
  system_state >system-after.txt
  diff system-before.txt system-after.txt >diff.txt ||
    fail "native, reinstall killed at $point: the registry or the shortcuts differ: $(head -n 8 diff.txt)"
  [ -e "$other" ] && fail "native, reinstall killed at $point: its folder was left: $(find "$other" | head -n 5)"
  snapshot "$good" >good-after.txt
  diff good-before.txt good-after.txt >/dev/null || fail "native, reinstall killed at $point: the good installation changed"
done
# A reinstall over the good installation killed while it commits: the next
# start finishes it; the installation is whole and no replaced file is left.
for point in complete:1 backup:1 backup:5; do
  (cd pkg && GS_TEST_CRASH_AT=$point "$native" /S setup.exe /D="$good" >/dev/null 2>&1)
  status=$?
  [ "$status" = 137 ] || fail "native, commit killed at $point: status $status (the point was not reached?)"
  (cd pkg && GS_TEST_CRASH_AT=recovered:1 "$native" /S /LOG="$work/finish.log" setup.exe /D="$good" >/dev/null 2>&1)
  status=$?
  [ "$status" = 137 ] || fail "native, next start after the commit killed at $point: status $status"
  grep -q 'completed installation' "$work/finish.log" || fail "native, commit killed at $point: not finished as a completed run"
  snapshot "$good" >good-after.txt
  diff good-before.txt good-after.txt >diff.txt ||
    fail "native, commit killed at $point: the installation is not whole: $(head -n 6 diff.txt)"
  cmp -s "$good/Levels/big.pak" product/Levels/big.pak || fail "native, commit killed at $point: big.pak differs"
done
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
  [ -n "$(find "$prefix/drive_c/users" -name "*.journal")" ] && fail "wine64, $point: a journal in a user's folder"
done
# The registry under wine64: a good installation, then a reinstall into
# another folder killed while it writes the registry; the next start puts
# the product's keys back as they were.
wine_reg() { WINEPREFIX="$prefix" timeout 120 "$WINELOADER" reg query "$1" /s 2>/dev/null | tr -d '\r'; }
(cd pkg && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S '/D=C:\Games\Good' >/dev/null 2>&1) ||
  fail "wine64: the good installation failed"
wine_reg 'HKLM\Software\Killtest' >reg-before.txt
wine_reg 'HKCR\.ktsave' >>reg-before.txt
grep -q 'Good' reg-before.txt || fail "wine64: the good installation wrote no registry: $(head -n 5 reg-before.txt)"
for point in registry:2 registry:7; do
  (cd pkg && GS_TEST_CRASH_AT=$point WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S \
    '/D=C:\Games\Other' >/dev/null 2>&1)
  status=$?
  [ "$status" = 137 ] || fail "wine64, reinstall killed at $point: status $status"
  (cd pkg && GS_TEST_CRASH_AT=recovered:1 WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S \
    '/D=C:\Games\Other' >/dev/null 2>&1)
  status=$?
  [ "$status" = 137 ] || fail "wine64, next start after the reinstall killed at $point: status $status"
  wine_reg 'HKLM\Software\Killtest' >reg-after.txt
  wine_reg 'HKCR\.ktsave' >>reg-after.txt
  diff reg-before.txt reg-after.txt >diff.txt || fail "wine64, reinstall killed at $point: the registry differs: $(head -n 8 diff.txt)"
  [ -e "$prefix/drive_c/Games/Other" ] && fail "wine64, reinstall killed at $point: its folder was left"
done
# The end of the session in the middle of the large file: the unattended
# run cancels, rolls back and ends with status 2 before it lets the system go.
# Held as the SIGTERM row is: the message is posted to the watch window from
# the worker, which waits there until the run has taken it.
dest=$prefix/drive_c/Games/Killtest
earlier "$dest"
snapshot "$dest" >before.txt
(cd pkg && GS_TEST_TERM_AT=chunk:5 GS_TEST_HOLD_AT=chunk:5 WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S \
  /LOG=session.log '/D=C:\Games\Killtest' >/dev/null 2>&1)
status=$?
[ "$status" = 2 ] || fail "wine64, end of the session during the copy: status $status instead of 2 (cancelled):
$(head -n 20 pkg/session.log)"
snapshot "$dest" >after.txt
diff before.txt after.txt >diff.txt || fail "wine64, end of the session: the tree differs: $(head -n 6 diff.txt)"
[ -n "$(find "$prefix/drive_c" -name "*.journal")" ] && fail "wine64, end of the session: the journal was left"
WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -k >/dev/null 2>&1

finish_check
