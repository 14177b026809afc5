#!/usr/bin/env bash
# The publisher's path: setup-pack build and setup-check on a small product
# with one mistake at a time (a table of cases each), setup-check on
# packages, init then build then an install natively and under wine64, and
# what the tools say about themselves.
# Uses build/native and build/win64 (or $SETUP_PACK, $SETUP_CHECK, $BANKTOOL,
# $NATIVE_SETUP, $WIN64_SETUP); builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$root/build/native/src
pack=${SETUP_PACK:-$bin/Tools/setup-pack/setup-pack}
checker=${SETUP_CHECK:-$bin/Tools/setup-check/setup-check}
banktool=${BANKTOOL:-$bin/Tools/banktool/banktool}
native=${NATIVE_SETUP:-$bin/App/setup}
stub=${WIN64_SETUP:-$root/build/win64/src/App/setup.exe}
for f in "$pack" "$checker" "$banktool" "$native" "$stub"; do
  if [ ! -f "$f" ]; then
    echo "publisher check: $f is missing (build the native and win64 presets first)"
    exit 1
  fi
done
check_name=publisher
. "$root/tests/checks/common.bash"
# Runs a program; keeps its status in rc, its output in out.txt and err.txt.
run() {
  "$@" >out.txt 2>err.txt
  rc=$?
  if [ "$rc" -ge 128 ]; then fail "$* crashed (status $rc)"; fi
}
crlf() { printf '%s\r\n' "$@"; }

# --- the product: a script, a table, a payload ---
mkdir -p base/payload/Data/sub
printf 'MZ the game\n' >base/payload/game.exe
printf 'MZ the uninstaller\n' >base/payload/Uninstall.exe
printf 'Read me.\n' >base/payload/readme.txt
seq 1 3000 >base/payload/Data/level.pak
printf 'more\n' >base/payload/Data/sub/more.pak
crlf 'A:Tiny' 'I:N:C:\Games\Tiny' 'L:auto' 'U:D:Uninstall.exe:Tiny:$TINY_UNINSTALL' \
  'F:game.exe:game.exe' 'F:Uninstall.exe:Uninstall.exe' 'F:readme.txt:readme.txt' \
  'D:Data\:Data\' 'S:$TINY_PLAY:game.exe' >base/setup.dat
base_lines=9
crlf 'LANGUAGE,English' 'TINY_PLAY,"Play Tiny"' 'TINY_UNINSTALL,"Uninstall Tiny"' \
  'TINY_EMPTY,""' >base/setup.csv
payload_size=$(find base/payload -type f -printf '%s\n' | awk '{s += $1} END {print s}')
# A picture is no string table.
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' >picture.png

# product DIR CHANGE: a copy of the product with one change: "s/.../.../"
# or "/.../d" edits the script (sed), "lf" gives it LF line ends, "crc" puts
# a wrong CRC of readme.txt into setup.crc, anything else is a line appended
# (line base_lines + 1).
product() {
  rm -rf "$1" && cp -r base "$1"
  case $2 in
    '') ;;
    s/* | /*) sed -i "$2" "$1/setup.dat" ;;
    lf) sed -i 's/\r$//' "$1/setup.dat" ;;
    crc) sed -i 's/^readme.txt .*/readme.txt 00000000\r/' "$1/setup.crc" ;;
    *) crlf "$2" >>"$1/setup.dat" ;;
  esac
}
build() {
  local dir=$1
  shift
  run "$pack" build --stub "$stub" --script "$dir/setup.dat" --strings "$dir/setup.csv" \
    --payload "$dir/payload" --quiet "$@"
}

# --- setup-pack build: each mistake stops the build with its line, or warns ---
appended=$((base_lines + 1))
declare -a build_cases=(
  # what | change of the script | more options | status | a line of its report
  "folder in neither payload nor support|D:dta:data||1|line $appended: error: the folder dta is in neither the payload nor the support folder"
  "unknown line code|Z:bin:bin||1|line $appended: error: unknown line code Z"
  "blank before the code| F:readme.txt:readme.txt||1|line $appended: error: blanks before the line code"
  "F line without a destination|F:readme.txt||1|line $appended: error: an F line needs source:destination"
  "F line with an empty destination|F:readme.txt:||1|line $appended: error: an F line needs a source and a destination"
  "source not in the payload|X:nothere.cfg:nothere.cfg||1|line $appended: error: the source nothere.cfg is in neither"
  "uninstaller no line installs|U:D:Addon\Remove.exe:Addon:Addon||1|line $appended: error: the uninstall entry \"Addon\" names the uninstaller \"Addon\Remove.exe\", which no line installs: add F:Addon\Remove.exe:Addon\Remove.exe"
  "shortcut to a file no line installs|S:Play:gmae.exe||1|line $appended: error: the shortcut \"Play\" points to \"gmae.exe\", which no line installs: install it with"
  "file type of a program no line installs|Q:filetype:.tiny:TinyFile:tiny.exe:0||1|line $appended: error: the file type \".tiny\" opens with \"tiny.exe\", which no line installs"
  "key missing from the table|S:\$NO_SUCH_KEY:game.exe||1|line $appended: error: the string table has no key NO_SUCH_KEY"
  "key without a text|S:\$TINY_EMPTY:game.exe||1|setup.csv line 4: error: the key TINY_EMPTY has no text in any language: \"\$TINY_EMPTY\" would become nothing (write its texts)"
  "L total of 0|s/^L:auto/L:0/||1|line 3: error: an L total of 0"
  "LF line ends|lf||1|line 1: error: a line feed or carriage return alone does not end a line"
  "a picture as the string table||--strings picture.png|1|is no string table: the table holds zero bytes"
  "L total that differs|s/^L:auto/L:12/||0|line 3: warning: the L line says 12 bytes, the payload holds $payload_size"
  "payload file no line installs|/^F:readme/d||0|warning: no line installs the payload file readme.txt"
  "unknown Q option|Q:colour:blue||0|line $appended: warning: unknown Q option colour"
)
for c in "${build_cases[@]}"; do
  IFS='|' read -r what change option status message <<<"$c"
  product case "$change"
  read -r -a extra <<<"$option"
  mkdir -p out && rm -f out/*
  if [ ${#extra[@]} -gt 0 ]; then
    run "$pack" build --stub "$stub" --script case/setup.dat --payload case/payload --quiet \
      "${extra[@]}" -o out/setup.exe
  else
    build case -o out/setup.exe
  fi
  [ "$rc" = "$status" ] || fail "build, $what: status $rc instead of $status: $(cat err.txt)"
  grep -qF -- "$message" err.txt || fail "build, $what: no '$message' in: $(cat err.txt)"
  if [ "$status" = 1 ]; then
    [ -z "$(ls -A out)" ] || fail "build, $what: wrote $(ls -A out | tr '\n' ' ')"
  else
    [ -f out/setup.exe ] || fail "build, $what: no package"
  fi
done

# Every mistake at once: each told with its own line, nothing written.
product many ''
crlf 'D:dta:data' 'Z:bin:bin' ' F:readme.txt:readme.txt' 'F:readme.txt' >>many/setup.dat
rm -f out/*
build many -o out/setup.exe
[ "$rc" = 1 ] || fail "build with four mistakes: status $rc"
for n in 10 11 12 13; do
  grep -q "setup.dat line $n: error:" err.txt || fail "build with four mistakes: line $n not told: $(cat err.txt)"
done
[ -z "$(ls -A out)" ] || fail "build with four mistakes wrote a package"

# --- a good build: L:auto filled in, --gzip names taken care of, mode 0755 ---
product good 'F:Data\level.pak:Extra\level-copy.pak'
rm -f out/*
build good --gzip 'Data/*' -o out/setup.exe
[ "$rc" = 0 ] || fail "good build: status $rc: $(cat err.txt)"
[ -s err.txt ] && fail "good build: said $(cat err.txt)"
[ "$(stat -c %a out/setup.exe)" = 755 ] || fail "the package has mode $(stat -c %a out/setup.exe), not 755"
run "$checker" --json out/setup.exe
[ "$rc" = 0 ] || fail "setup-check of the good package: status $rc: $(cat err.txt)"
if ! python3 - "$payload_size" >py.txt 2>&1 <<'EOF'; then
import json, sys
d = json.load(open('out.txt', encoding='utf-8'))
assert d['totalSize'] == int(sys.argv[1]), d['totalSize']
assert d['errors'] == 0 and d['warnings'] == [], d['warnings']
q = {i['destination']: i['source'] for i in d['fileQueue']}
# The F line named the file as it lies in the payload; the package holds it
# gzip-packed, and the packed script names it so.
assert q['Extra\\level-copy.pak'] == 'Data\\level.pak.gz', q
# D lines are checked against what the package carries.
assert q['Data\\sub\\more.pak'] == 'Data\\sub\\more.pak.gz', q
# Every item is checked, a second line of the same source too.
assert all(i['hasCrc'] for i in d['fileQueue']), d['fileQueue']
EOF
  fail "the good package as setup-check reads it: $(tail -n 2 py.txt)"
fi
"$native" /S /LOG="$work/good.log" out/setup.exe /D="$work/good-install" >/dev/null 2>&1
status=$?
[ "$status" = 0 ] || fail "install of the good package: status $status: $(grep -i message good.log)"
cmp -s base/payload/Data/level.pak good-install/Extra/level-copy.pak ||
  fail "the gzip-packed file named by its payload name was not installed whole"

# A script without an L line gets one with the payload's size.
product nototal '/^L:/d'
build nototal -o nolog-total.exe
[ "$rc" = 0 ] || fail "build without an L line: status $rc: $(cat err.txt)"
run "$checker" --json nolog-total.exe
grep -q "\"totalSize\": $payload_size," out.txt || fail "build without an L line: $(grep totalSize out.txt)"

# A script without a U line: its files go into new subfolders all the same,
# an X line's too, and a D line with an empty destination puts a folder's
# files at the top.
product nolog 's/^U:[^\r]*/; no log/'
crlf 'F:readme.txt:Docs\Deep\readme.txt' 'X:game.exe:Config\game.cfg' 'D:Data\sub\:' >>nolog/setup.dat
mkdir -p nolog-out
build nolog -o nolog-out/setup.exe
[ "$rc" = 0 ] || fail "build without a U line: status $rc: $(cat err.txt)"
"$native" /S /LOG="$work/nolog.log" nolog-out/setup.exe /D="$work/nolog-native" >/dev/null 2>&1
status=$?
. "$root/scripts/wine-env.sh"
prefix=$work/wineprefix
wine_prefix "$prefix"
(cd nolog-out && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S /LOG=wine.log \
  '/D=C:\Games\NoLog' >/dev/null 2>&1)
wstatus=$?
for where in "$work/nolog-native" "$prefix/drive_c/Games/NoLog"; do
  for f in game.exe Data/level.pak Data/sub/more.pak Docs/Deep/readme.txt Config/game.cfg more.pak; do
    [ -f "$where/$f" ] || fail "without a U line: $f is missing in $where (status $status, wine $wstatus)"
  done
done
[ ! -e "$work/nolog-native/Uninstall.log" ] || fail "without a U line: a log was written"

# --- setup-check: each mistake an error (status 1), or a warning ---
"$pack" crc base/payload >base/setup.crc
declare -a check_cases=(
  # what | change of the script | status | level | line | a part of the text
  "folder in neither payload nor package|D:dta:data|1|error|$appended|the directory dta is neither beside the script nor in payload/"
  "unknown line code|Z:bin:bin|1|error|$appended|unknown line code Z"
  "blank before the code| F:readme.txt:readme.txt|1|error|$appended|blanks before the line code"
  "F line without a destination|F:readme.txt|1|error|$appended|without \":\" between source and destination"
  "F line with an empty destination|F:readme.txt:|1|error|$appended|empty destination"
  "key missing from the table|S:\$NO_SUCH_KEY:game.exe|1|error|$appended|no key NO_SUCH_KEY"
  "key without a text|S:\$TINY_EMPTY:game.exe|1|error|4|the key TINY_EMPTY has no text in any language"
  "shortcut to a file no line installs|S:Play:gmae.exe|1|error|$appended|the shortcut \"Play\" points to \"gmae.exe\", which no line installs"
  "L total of 0|s/^L:auto/L:0/|1|error|3|a total size of 0"
  "LF line ends|lf|1|error|1|a line feed without a carriage return"
  "picture weight not a number|P:slide.bmp:heavy|0|warning|$appended|is not a number"
  "CRC list entry that does not match|crc|1|error|0|readme.txt: listed as 00000000"
)
for c in "${check_cases[@]}"; do
  IFS='|' read -r what change status level line text <<<"$c"
  product case "$change"
  run "$checker" --json case
  [ "$rc" = "$status" ] || fail "check, $what: status $rc instead of $status"
  if ! python3 - "$level" "$line" "$text" >py.txt 2>&1 <<'EOF'; then
import json, sys
level, line, text = sys.argv[1], int(sys.argv[2]), sys.argv[3]
d = json.load(open('out.txt', encoding='utf-8'))
hits = [w for w in d['warnings'] if w['level'] == level and w['line'] == line and text in w['text']]
assert hits, d['warnings']
EOF
    fail "check, $what: $(tail -n 1 py.txt)"
  fi
done
# The untouched product: no findings, and L:auto read as the payload's size.
run "$checker" --json base
[ "$rc" = 0 ] && grep -q "\"totalSize\": $payload_size," out.txt ||
  fail "setup-check of the product: status $rc: $(grep -A4 '"warnings"' out.txt | head -n 5)"

# --- setup-check on packages ---
# A packed file damaged after packing: its CRC no longer matches the list.
product marked ''
printf 'MARKER-TO-DAMAGE and some text\n' >marked/payload/readme.txt
rm -f out/*
build marked -o out/setup.exe
[ "$rc" = 0 ] || fail "build of the marked product: status $rc: $(cat err.txt)"
offset=$(grep -obUa 'MARKER-TO-DAMAGE' out/setup.exe | head -n1 | cut -d: -f1)
printf 'X' | dd of=out/setup.exe bs=1 seek=$((offset + 2)) conv=notrunc 2>/dev/null
run "$checker" out/setup.exe
[ "$rc" = 1 ] || fail "setup-check of a damaged package: status $rc instead of 1"
grep -q 'setup.crc: error: readme.txt: listed as' out.txt ||
  fail "setup-check of a damaged package: the file is not named: $(grep -A3 Findings out.txt)"
# A file that is no package: status 2, and with --json one object that says why.
run "$checker" --json picture.png
[ "$rc" = 2 ] || fail "setup-check of a picture: status $rc instead of 2"
python3 -c "
import json; d = json.load(open('out.txt'))
assert d['valid'] is False and 'no package' in d['reason'], d" 2>py.txt ||
  fail "setup-check --json of a picture: $(tail -n 1 py.txt)"

# --- init, then build as it is, then install; then with files ---
run "$pack" init starter --name 'Star Game' --publisher 'Tiny Studio'
[ "$rc" = 0 ] || fail "init: status $rc: $(cat err.txt)"
[ -d starter/payload ] && [ -z "$(ls -A starter/payload)" ] || fail "init: no empty payload/"
run "$pack" init starter
[ "$rc" = 1 ] || fail "init over an existing product: status $rc instead of 1"
run "$checker" --json starter
python3 -c "
import json; d = json.load(open('out.txt'))
assert d['appName'] == 'Star Game' and d['registryKey'] == 'Software\\\\Tiny Studio\\\\Star Game', d
assert [l['displayName'] for l in d['logItems']] == ['Star Game'], d['logItems']
# Nothing points at a file the empty payload lacks; the uninstaller that
# build places is installed, and the only word is that build must place it.
assert d['menuShortcuts'] == [] and d['finishingActions'] == [], d
assert [(i['source'], i['destination']) for i in d['fileQueue']] == [('Uninstall.exe', 'Uninstall.exe')], d['fileQueue']
assert d['errors'] == 0 and [w['text'] for w in d['warnings']] == \
    ['the uninstaller Uninstall.exe is not in the payload: setup-pack build puts it there with --uninstaller uninstall.exe'], d['warnings']
" 2>py.txt || fail "init: the starter as setup-check reads it: $(tail -n 1 py.txt)"
# Every key the installer looks up has an English text in the starter table.
for key in SETUP_STR_APP_NAME SETUP_STR_ERR_FILE_NOT_FOUND SETUP_STR_RESULT_ERROR SETUP_WIZARD_DIR_TITLE; do
  grep -q "^$key,\"..*\"$" starter/setup.csv || fail "init: setup.csv has no text for $key"
done

install_both() { # what package-dir
  local what=$1 dir=$2
  rm -rf "$work/native-$what"
  "$native" /S /LOG="$work/$what-native.log" "$dir/setup.exe" /D="$work/native-$what" >/dev/null 2>&1
  status=$?
  [ "$status" = 0 ] || fail "$what: native install: status $status: $(grep -i message "$what-native.log")"
  (cd "$dir" && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S /LOG=wine.log \
    "/D=C:\\Games\\$what" >/dev/null 2>&1)
  status=$?
  [ "$status" = 0 ] || fail "$what: wine install: status $status: $(grep -i message "$dir/wine.log")"
}
mkdir -p starter-out
run "$pack" build --stub "$stub" --script starter/setup.dat --strings starter/setup.csv \
  --payload starter/payload -o starter-out/setup.exe
[ "$rc" = 1 ] && grep -qF 'line 24: error: the uninstaller Uninstall.exe is not in the payload: setup-pack build puts it there with --uninstaller' err.txt ||
  fail "build of the starter without --uninstaller: status $rc: $(cat err.txt)"
run "$pack" build --stub "$stub" --uninstaller "$(dirname "$stub")/uninstall.exe" --script starter/setup.dat \
  --strings starter/setup.csv --payload starter/payload -o starter-out/setup.exe
[ "$rc" = 0 ] || fail "build of the starter as it is: status $rc: $(cat err.txt)"
install_both starter starter-out

# The publisher fills the payload and names the files.
cp -r base/payload/. starter/payload/
crlf 'F:game.exe:game.exe' 'F:readme.txt:readme.txt' 'D:Data\:Data\' >>starter/setup.dat
run "$pack" build --stub "$stub" --script starter/setup.dat --strings starter/setup.csv \
  --payload starter/payload --gzip 'Data/*' -o starter-out/setup.exe
[ "$rc" = 0 ] || fail "build of the filled starter: status $rc: $(cat err.txt)"
[ -s err.txt ] && fail "build of the filled starter said: $(cat err.txt)"
install_both filled starter-out
diff -r --exclude=Uninstall.log base/payload native-filled >diff.txt 2>&1 ||
  fail "filled starter: the native install differs from the payload: $(head -n 3 diff.txt)"
diff -r --exclude=Uninstall.log base/payload "$prefix/drive_c/Games/filled" >diff.txt 2>&1 ||
  fail "filled starter: the wine install differs from the payload: $(head -n 3 diff.txt)"

# Natively without /D= and without %ProgramFiles%: below the user's games
# folder, never in a folder named "%ProgramFiles%".
mkdir -p home
(cd home && env -u ProgramFiles HOME="$work/home" "$native" /S "$work/starter-out/setup.exe" >/dev/null 2>&1)
status=$?
[ "$status" = 0 ] || fail "native install without /D=: status $status"
[ -f "home/Games/Tiny Studio/Star Game/game.exe" ] ||
  fail "native install without /D=: not below \$HOME/Games: $(find home -maxdepth 3 | head -n 5)"
[ -z "$(find home -name '%ProgramFiles%')" ] || fail "native install made a %ProgramFiles% folder"

# --- the installer's command line ---
run "$native" /?
[ "$rc" = 0 ] && grep -q '^usage: setup.exe' out.txt || fail "setup /?: status $rc, $(head -n1 out.txt)"
declare -a command_cases=(
  # arguments after /S /LOG=FILE | what the log names
  "/q|Unknown switch /q"
  "missing.exe|The package missing.exe does not exist"
  "/D=C:\Games\Late /S|/D= must come last: /S follows it"
)
for c in "${command_cases[@]}"; do
  IFS='|' read -r args text <<<"$c"
  read -r -a extra <<<"$args"
  rm -f cmd.log starter-out/cmd.log
  run "$native" /S /LOG="$work/cmd.log" "${extra[@]}"
  [ "$rc" = 1 ] && grep -qF "$text" cmd.log || fail "setup /S ${args}: status $rc, log: $(head -n2 cmd.log)"
  (cd starter-out && WINEPREFIX="$prefix" timeout 120 "$WINELOADER" setup.exe /S /LOG=cmd.log "${extra[@]}" \
    >/dev/null 2>&1)
  status=$?
  [ "$status" = 1 ] && grep -qF "$text" starter-out/cmd.log ||
    fail "wine setup.exe /S ${args}: status $status, log: $(head -n2 starter-out/cmd.log 2>&1)"
done
rm -f starter-out/cmd.log
(cd starter-out && WINEPREFIX="$prefix" timeout 120 "$WINELOADER" setup.exe /S /LOG=cmd.log '/?' >/dev/null 2>&1)
status=$?
[ "$status" = 0 ] && grep -q 'usage: setup.exe' starter-out/cmd.log ||
  fail "wine setup.exe /S /?: status $status, log: $(head -n2 starter-out/cmd.log 2>&1)"

# --- the tools about themselves ---
for tool in "$pack" "$checker" "$banktool"; do
  name=$(basename "$tool")
  run "$tool" --help
  [ "$rc" = 0 ] && grep -q '^usage:' out.txt || fail "$name --help: status $rc, $(head -n1 out.txt)"
  run "$tool" --version
  [ "$rc" = 0 ] && grep -qE "^$name [0-9]+\.[0-9]+" out.txt || fail "$name --version: $(cat out.txt)"
done
run "$pack" build --help
[ "$rc" = 0 ] && grep -q 'setup-pack build' out.txt || fail "setup-pack build --help: status $rc"
for args in "$pack build --frobnicate" "$pack inspect --frobnicate x" "$checker --frobnicate x" \
  "$banktool list --frobnicate x"; do
  read -r -a cmd <<<"$args"
  run "${cmd[@]}"
  [ "$rc" = 2 ] && grep -q 'unknown option --frobnicate' err.txt ||
    fail "$(basename "${cmd[0]}") ${cmd[1]}: status $rc, $(head -n1 err.txt)"
done
run "$banktool" list out/setup.exe
[ "$rc" = 1 ] || fail "banktool list of a package: status $rc instead of 1"
[ -s out.txt ] && fail "banktool list of a package printed rows: $(head -n 2 out.txt)"
grep -q 'setup-pack inspect' err.txt || fail "banktool list of a package: $(cat err.txt)"

# The prefix is removed at exit: its server must be gone first.
WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -w >/dev/null 2>&1

finish_check
