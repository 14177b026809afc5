#!/usr/bin/env bash
# uninstall.exe under wine64, end to end: a package made with
# setup-pack build --uninstaller is installed with /S into a fresh prefix;
# the registry keys and file type the installer's log names are added as
# the installer writes them; a saved game is made after the install. The
# add-on is removed through the uninstaller's windows (question answered
# through its messages, texts read back, a picture taken), the product with
# /S: the prefix's files and HKLM\Software are then what they were before the
# install, but for the saved game, which stays. Then: No keeps everything;
# a K entry whose key has a subkey leaves the key; a hostile log (files and
# keys of the system, a library outside, lines cut or without ":", a line
# longer than any) removes nothing of those, tells each and ends with 3; the
# installation folder, or a folder in it, swapped for a link while the
# question waits removes nothing through the link; a second uninstaller of
# one folder is refused while the first runs.
# Uses build/native and build/win64; builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
pack=$(readlink -f "${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}")
stub=$root/build/win64/src/App/setup.exe
uninstaller=$root/build/win64/src/App/uninstall.exe
driver=$root/build/win64/tests/win32/uninstall-driver.exe
for f in "$pack" "$stub" "$uninstaller" "$driver"; do
  [ -f "$f" ] || { echo "uninstall check: $f is missing (build the native and win64 presets first)"; exit 1; }
done
check_name=uninstall
. "$root/tests/checks/common.bash"
. "$root/scripts/wine-env.sh"
crlf() { printf '%s\r\n' "$@"; }
shots=$root/build/screenshots
mkdir -p "$shots"

# --- the product: files, an X file, an add-on with an uninstaller of its own ---
mkdir -p product/Data product/Addon
printf 'MZ the game\n' >product/game.exe
printf 'data %s\n' 1 >product/Data/a.pak
printf 'data %s\n' 2 >product/Data/b.pak
printf 'add-on\n' >product/Addon/addon.pak
printf 'settings\n' >product/settings.cfg
crlf 'A:Tidy' 'R:Software\Tidy Games\Tidy' 'I:N:C:\Games\Tidy' 'L:auto' \
  'U:D:Uninstall.exe:Tidy:Uninstall Tidy' 'A:Tidy' 'Q:directx:no' 'Q:openAL:no' \
  'D:Data:Data' 'F:game.exe:game.exe' 'F:Uninstall.exe:Uninstall.exe' 'X:settings.cfg:settings.cfg' \
  'U:D:Addon\AddonUninstall.exe:Tidy Addon:Uninstall Tidy Addon' 'D:Addon:Addon' 'U:N' >setup.dat
# The example's table: the uninstaller's texts in every language.
cp "$root/examples/setup.csv" setup.csv
mkdir -p pkg support
"$pack" build --stub "$stub" --script setup.dat --strings setup.csv --payload product --support support \
  --uninstaller "$uninstaller" --quiet -o pkg/setup.exe >pack.log 2>&1 || { cat pack.log; fail "packing"; finish_check; }

prefix=$work/prefix
# The display first: the prefix's desktop keeps the display it started with.
start_display 80 || { fail "no virtual display"; finish_check; }
wine_prefix "$prefix"
wine_unmanaged "$prefix"
trap 'stop_display; WINEPREFIX=$prefix "$(dirname "$WINELOADER")/wineserver" -k 2>/dev/null; rm -rf "$work"' EXIT
wine() { WINEPREFIX="$prefix" "$WINELOADER" "$@"; }
settle() { WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -w; }
# The files of drive C (the temporary folders aside) and HKLM\Software.
snapshot() {
  # The installers' private state folder stays once made (empty when there
  # is nothing to undo); a journal left in it still shows.
  (cd "$prefix/drive_c" && find . -path './users/*/Temp' -prune -o -path './users/*/AppData/Local/Temp' -prune \
    -o \( -path './ProgramData/Game Setup' -o -path './ProgramData/Game Setup/State' \) -o -printf '%y %p\n' | sort && find . -path './users/*/Temp' -prune -o -type f -exec sha256sum {} + | sort) >"$1.files"
  wine reg export 'HKLM\Software' "Z:$(pwd -P | tr / '\\')\\$1.reg" /y >/dev/null 2>&1
  iconv -f UTF-16 -t UTF-8 "$1.reg" | tr -d '\r' >"$1.txt"
}
settle
snapshot before

# --- install; then what the installer's registry step writes, by hand ---
(cd pkg && wine ./setup.exe /S) >/dev/null 2>&1 || fail "install: status $?"
settle
dir=$prefix/drive_c/Games/Tidy
[ -f "$dir/Uninstall.exe" ] && [ -f "$dir/Addon/AddonUninstall.exe" ] || fail "the uninstallers were not installed"
cmp -s "$dir/Uninstall.exe" "$uninstaller" && fail "the installed uninstaller carries no string table"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
wine reg add "$uninstall_key\\Tidy" /v UninstallString /d 'C:\Games\Tidy\Uninstall.exe' /f >/dev/null 2>&1
wine reg add "$uninstall_key\\Tidy" /v DisplayName /d 'Uninstall Tidy' /f >/dev/null 2>&1
wine reg add "$uninstall_key\\Tidy Addon" /v UninstallString /d 'C:\Games\Tidy\Addon\AddonUninstall.exe' /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Tidy Games\Tidy' /v MAIN /d 'C:\Games\Tidy' /f >/dev/null 2>&1
wine reg add 'HKCR\.tdy' /ve /d TidyFile /f >/dev/null 2>&1
wine reg add 'HKCR\TidyFile\shell\open\command' /ve /d '"C:\Games\Tidy\game.exe" "%1"' /f >/dev/null 2>&1
wine reg add 'HKCR\TidyFile\DefaultIcon' /ve /d 'C:\Games\Tidy\game.exe,0' /f >/dev/null 2>&1
# The entries in the logs where the installer records them: before the logs' own.
add_entries() {
  local log=$1
  shift
  { tr -d '\r' <"$log" | grep -v '\.log$'; printf '%s\n' "$@"; tr -d '\r' <"$log" | grep '\.log$'; } |
    sed 's/$/\r/' >"$log.new" && mv "$log.new" "$log"
}
add_entries "$dir/Uninstall.log" 'K:Software\Microsoft\Windows\CurrentVersion\Uninstall\Tidy' \
  'K:Software\Microsoft\Windows\CurrentVersion\Uninstall\Tidy Addon' 'K:Software\Tidy Games\Tidy' \
  'C:.tdy' 'C:TidyFile\shell\open\command' 'C:TidyFile\DefaultIcon'
add_entries "$dir/Addon/AddonUninstall.log" 'K:Software\Microsoft\Windows\CurrentVersion\Uninstall\Tidy Addon'
mkdir -p "$dir/Saves" && printf 'slot 1\n' >"$dir/Saves/slot1.sav"

# --- No keeps everything ---
wine "$driver" "Z:$(pwd -P | tr / '\\')\\no.txt" --no --run 'C:\Games\Tidy\Uninstall.exe' >/dev/null 2>&1
settle
expect_line() { tr -d '\r' <"$1" | grep -qxF "$2" || fail "$1 lacks \"$2\": $(tr '\r\n' ' |' <"$1")"; }
expect_line no.txt 'exit: 2'
expect_line no.txt 'question: Remove Tidy and all of its components?'
expect_line no.txt 'caption: Uninstall Tidy'
[ -f "$dir/game.exe" ] && [ -f "$dir/Uninstall.log" ] || fail "No removed something"

# --- the add-on through its windows, in German ---
mkdir -p pause
serve() {  # takes a picture of the screen whenever the driver waits for one
  local end=$((SECONDS + 60)) name
  while [ $SECONDS -lt $end ]; do
    for name in question done; do
      if [ -e "pause/$name.ready" ] && [ ! -e "pause/$name.go" ]; then
        import -window root "$shots/uninstall-$1-$name.png" 2>/dev/null
        touch "pause/$name.go"
      fi
    done
    [ -e pause/done.go ] && return
    sleep 0.1
  done
}
serve addon-de &
server=$!
LC_ALL=de_DE.UTF-8 WINEPREFIX="$prefix" "$WINELOADER" "$driver" "Z:$(pwd -P | tr / '\\')\\gui.txt" --pause "Z:$(pwd -P | tr / '\\')\\pause" \
  --run 'C:\Games\Tidy\Addon\AddonUninstall.exe' >/dev/null 2>&1
wait "$server"
settle
expect_line gui.txt 'question: Tidy Addon und alle zugehörigen Komponenten entfernen?'
expect_line gui.txt 'heading: Tidy Addon wurde entfernt.'
expect_line gui.txt 'button: Schließen'
expect_line gui.txt 'listShown: no'
expect_line gui.txt 'exit: 0'
[ -e "$dir/Addon" ] && fail "the add-on's folder is still there: $(ls -R "$dir/Addon")"
[ -f "$dir/game.exe" ] && [ -f "$dir/Data/a.pak" ] || fail "the add-on's uninstaller removed the product's files"
wine reg query "$uninstall_key\\Tidy Addon" >/dev/null 2>&1 && fail "the add-on's uninstall key is still there"
wine reg query "$uninstall_key\\Tidy" >/dev/null 2>&1 || fail "the add-on's uninstaller removed the product's key"

# --- the product with /S: back to before, but for the saved game ---
wine 'C:\Games\Tidy\Uninstall.exe' /S
status=$?
settle
[ "$status" = 0 ] || fail "uninstall.exe /S: status $status"
[ "$(cat "$dir/Saves/slot1.sav" 2>/dev/null)" = 'slot 1' ] || fail "the saved game is gone"
# Left: the saved game, and the X line's settings, which no log names.
left=$(cd "$prefix/drive_c" && find Games | sort | tr '\n' ' ')
[ "$left" = 'Games Games/Tidy Games/Tidy/Saves Games/Tidy/Saves/slot1.sav Games/Tidy/settings.cfg ' ] ||
  fail "left in C:\\Games: $left"
rm -rf "$prefix/drive_c/Games"
snapshot after
diff before.files after.files >files.diff || fail "files differ from before the install: $(head -20 files.diff)"
diff before.txt after.txt >reg.diff || fail "HKLM\\Software differs from before the install: $(head -20 reg.diff)"
ls "$prefix"/drive_c/users/*/Temp 2>/dev/null | grep -i uninstall && fail "the uninstaller's copy stayed in the temporary folder"

# --- a key with a subkey stays ---
mkdir -p "$prefix/drive_c/Games/Keep"
cp "$uninstaller" "$prefix/drive_c/Games/Keep/Uninstall.exe"
wine reg add 'HKLM\Software\Keep Games\Keep' /v MAIN /d 'C:\Games\Keep' /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Keep Games\Keep\Other Product' /v x /d y /f >/dev/null 2>&1
crlf Keep 'K:Software\Keep Games\Keep' 'F:C:\Games\Keep\Uninstall.log' >"$prefix/drive_c/Games/Keep/Uninstall.log"
wine 'C:\Games\Keep\Uninstall.exe' /S '/LOG=C:\keep.log'
status=$?
settle
[ "$status" = 0 ] || fail "key with a subkey: status $status"
wine reg query 'HKLM\Software\Keep Games\Keep' /v MAIN >/dev/null 2>&1 || fail "the key with a subkey was removed"
grep -q 'Not removed: Software\\Keep Games\\Keep (it holds keys of other programs)' "$prefix/drive_c/keep.log" ||
  fail "the kept key is not told: $(cat "$prefix/drive_c/keep.log")"

# --- a hostile log ---
evil=$prefix/drive_c/Games/Evil
mkdir -p "$evil"
cp "$uninstaller" "$evil/Uninstall.exe"
printf 'keep me\n' >"$evil/vant"
wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v Important /d 'C:\x.exe' /f >/dev/null 2>&1
long=$(printf 'x%.0s' $(seq 1 1200))
{ crlf Evil 'F:C:\windows\win.ini' 'F:C:\Games\Evil\..\..\windows\system.ini' 'D:C:\windows\Fonts' \
    'K:Software\Microsoft\Windows\CurrentVersion\Run' 'C:exefile\shell\open\command' 'C:.exe' \
    'G:{       1-   0-   0- 0 0- 0 0 0 0 0 0}:C:\windows\system32\shell32.dll' \
    'G:{       1-   0-   0- 0 0- 0 0 0 0 0 0}:C:\Games\Evil\GameuxInstallHelper.dll' \
    'this line has no colon' "F:C:\\Games\\Evil\\$long" 'F:C:\Games\Evil\Uninstall.log'
  printf 'F:C:\\Games\\Evil\\vant'; } >"$evil/Uninstall.log"
# Through its window, which lists what it left.
rm -f pause/*
serve hostile-log &
server=$!
wine "$driver" "Z:$(pwd -P | tr / '\\')\\evil.txt" --pause "Z:$(pwd -P | tr / '\\')\\pause" \
  --run 'C:\Games\Evil\Uninstall.exe' '/LOG=C:\evil.log' >/dev/null 2>&1
wait "$server"
settle
expect_line evil.txt 'exit: 3'
expect_line evil.txt 'heading: Some parts of Evil could not be removed:'
expect_line evil.txt 'listShown: yes'
tr -d '\r' <evil.txt | grep -qF 'C:\windows\win.ini (not removed: it lies outside what the installation made)' ||
  fail "the window does not list win.ini: $(cat evil.txt)"
[ -f "$prefix/drive_c/windows/win.ini" ] && [ -f "$prefix/drive_c/windows/system.ini" ] || fail "a system file was removed"
[ -d "$prefix/drive_c/windows/Fonts" ] || fail "a system folder was removed"
[ -f "$evil/vant" ] || fail "the file of the cut line was removed"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v Important >/dev/null 2>&1 || fail "the Run key was removed"
wine reg query 'HKCR\exefile\shell\open\command' >/dev/null 2>&1 || fail "exefile's command was removed"
tr -d '\r' <"$prefix/drive_c/evil.log" >evil.log
for told in 'Not removed: C:\windows\win.ini' 'Not removed: C:\Games\Evil\..\..\windows\system.ini' \
  'Not removed: C:\windows\Fonts' 'Not removed: Software\Microsoft\Windows\CurrentVersion\Run' \
  'Not removed: exefile\shell\open\command' 'Not removed: .exe' \
  'Not removed: {       1-   0-   0- 0 0- 0 0 0 0 0 0}:C:\windows\system32\shell32.dll' \
  'Not removed: {       1-   0-   0- 0 0- 0 0 0 0 0 0}:C:\Games\Evil\GameuxInstallHelper.dll (the Game Explorer library cannot be loaded)' \
  'not an entry (TYPE:ARGUMENT): this line has no colon' 'characters, longer than any' 'cut short' 'Exit status 3'; do
  grep -qF "$told" evil.log || fail "the hostile log's run does not tell \"$told\""
done
[ -f "$evil/Uninstall.exe" ] || fail "a file no entry names (the uninstaller here) was removed"

# --- a folder swapped for a link while the question waits ---
# Each line: what is swapped for a link into another program's folder (the
# installation folder itself, or its Data folder), and what the uninstaller
# then says. Nothing of the other program may go.
games=$prefix/drive_c/Games
# drive_paused HELPER OUT EXE: EXE through its windows (what they say into
# OUT) while HELPER, started just before, acts at the question; waits for both.
drive_paused() {
  wine "$driver" "Z:$(pwd -P | tr / '\\')\\$2" --pause "Z:$(pwd -P | tr / '\\')\\pause" --run "$3" >/dev/null 2>&1
  wait "$1"
  settle
}
swap_during_question() {  # swaps $1 for a link to $2 once the question is up
  local end=$((SECONDS + 60))
  while [ $SECONDS -lt $end ]; do
    if [ -e pause/question.ready ]; then
      mv "$1" "$1.moved" && ln -s "$2" "$1"
      touch pause/question.go
      return
    fi
    sleep 0.1
  done
}
while IFS='|' read -r below expect; do
  rm -rf "$games/Swap" "$games/Swap.moved" "$games/Victim" pause/* swap.txt
  mkdir -p "$games/Swap/Data" "$games/Victim/Data"
  for f in Data/core.pak game.exe; do
    printf 'ours\n' >"$games/Swap/$f"
    printf "another program's\n" >"$games/Victim/$f"
  done
  cp "$uninstaller" "$games/Swap/Uninstall.exe"
  crlf Swap 'D:C:\Games\Swap' 'D:C:\Games\Swap\Data' 'F:C:\Games\Swap\Data\core.pak' 'F:C:\Games\Swap\game.exe' \
    'F:C:\Games\Swap\Uninstall.exe' 'F:C:\Games\Swap\Uninstall.log' >"$games/Swap/Uninstall.log"
  swap_during_question "$games/Swap${below:+/$below}" "$games/Victim${below:+/$below}" &
  drive_paused $! swap.txt 'C:\Games\Swap\Uninstall.exe'
  expect_line swap.txt 'exit: 3'
  tr -d '\r' <swap.txt | grep -qF "$expect" || fail "${below:-the folder} swapped for a link: no \"$expect\": $(cat swap.txt)"
  for f in Data/core.pak game.exe; do
    [ "$(cat "$games/Victim/$f" 2>/dev/null)" = "another program's" ] ||
      fail "${below:-the folder} swapped for a link: the other program's $f was removed"
  done
done <<'CASES'
|told: The installation folder C:\Games\Swap is a link, so nothing was removed.
Data|C:\Games\Swap\Data\core.pak (not removed: a folder on its way has become a link)
CASES
rm -rf "$games/Swap" "$games/Swap.moved" "$games/Victim"

# --- two uninstallers of one folder: the second, started while the first
# asks, is refused with 3 and removes nothing; the first then removes all ---
rm -f pause/*
mkdir -p "$games/Lock"
cp "$uninstaller" "$games/Lock/Uninstall.exe"
printf 'ours\n' >"$games/Lock/game.exe"
crlf Lock 'D:C:\Games\Lock' 'F:C:\Games\Lock\game.exe' 'F:C:\Games\Lock\Uninstall.exe' \
  'F:C:\Games\Lock\Uninstall.log' >"$games/Lock/Uninstall.log"
second_run() {
  local end=$((SECONDS + 60))
  while [ $SECONDS -lt $end ] && [ ! -e pause/question.ready ]; do sleep 0.1; done
  wine 'C:\Games\Lock\Uninstall.exe' /S '/LOG=C:\second.log' >/dev/null 2>&1
  echo "status $?" >second.txt
  [ -f "$games/Lock/game.exe" ] && echo 'game.exe kept' >>second.txt
  touch pause/question.go
}
second_run &
drive_paused $! lock.txt 'C:\Games\Lock\Uninstall.exe'
expect_line second.txt 'status 3'
expect_line second.txt 'game.exe kept'
grep -qF 'Another installation or removal in C:\Games\Lock is running' "$prefix/drive_c/second.log" ||
  fail "the second run does not say why: $(cat "$prefix/drive_c/second.log" 2>/dev/null)"
expect_line lock.txt 'exit: 0'
[ -e "$games/Lock" ] && fail "the first run left: $(ls -R "$games/Lock")"
ls "$prefix"/drive_c/users/*/Temp 2>/dev/null | grep -i uninstall && fail "an uninstaller's copy stayed in the temporary folder"

finish_check

