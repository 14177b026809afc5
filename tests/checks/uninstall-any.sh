#!/usr/bin/env bash
# The uninstaller under wine64 removes what any valid script installs, in any
# language, and never loses the way back. Each product is installed with /S
# into one prefix and removed with its own Uninstall.exe /S: the status must
# be 0 and the prefix's files and HKLM\Software (file types included) what
# they were before the install.
#   names:  a product named in ASCII, German and Russian, the name in its
#           group, link, desktop link, display name, file type, product key,
#           registry value and an installed file; each made (read back through
#           the shell's link objects, the registry and the log) and removed.
#   shapes: a two-level product key with a value in a key below it, a value
#           in a key beside the product key under its maker's, an uninstall
#           entry of mode "-" (the uninstaller named as written).
#   in use: a file held open by another program: status 3, the entry, the
#           product key, the log and the uninstaller stay, the reason is
#           named; once the program lets go, a second run removes the rest.
# Uses build/native and build/win64; builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
pack=$(readlink -f "${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}")
stub=$root/build/win64/src/App/setup.exe
uninstaller=$root/build/win64/src/App/uninstall.exe
reader=$root/build/win64/tests/win32/link-reader.exe
holder=$root/build/win64/tests/win32/hold-file.exe
for f in "$pack" "$stub" "$uninstaller" "$reader" "$holder"; do
  [ -f "$f" ] || { echo "uninstall-any check: $f is missing (build the native and win64 presets first)"; exit 1; }
done
check_name=uninstall-any
. "$root/tests/checks/common.bash"
. "$root/scripts/wine-env.sh"
crlf() { printf '%s\r\n' "$@"; }

prefix=$work/prefix
wine_prefix "$prefix"
trap 'WINEPREFIX=$prefix "$(dirname "$WINELOADER")/wineserver" -k 2>/dev/null; rm -rf "$work"' EXIT
wine() { WINEPREFIX="$prefix" "$WINELOADER" "$@"; }
settle() { WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -w; }
# The files of drive C (the temporary folders and the installers' state
# folder aside) and HKLM\Software, as text.
snapshot() {
  (cd "$prefix/drive_c" && find . -path './users/*/Temp' -prune -o -path './users/*/AppData/Local/Temp' -prune \
    -o -path './ProgramData/Game Setup*' -prune -o -printf '%y %p\n' | sort) >"$1.files"
  wine reg export 'HKLM\Software' "Z:$(pwd -P | tr / '\\')\\$1.reg" /y >/dev/null 2>&1
  iconv -f UTF-16 -t UTF-8 "$1.reg" | tr -d '\r' >"$1.txt"
}
# same_as BEFORE AFTER WHAT: the prefix is back where it was.
same_as() {
  diff -q "$1.files" "$2.files" >/dev/null ||
    fail "$3: files left: $(diff "$1.files" "$2.files" | grep '^[<>]' | head -5 | tr '\n' ' ')"
  diff -q "$1.txt" "$2.txt" >/dev/null ||
    fail "$3: registry left: $(diff "$1.txt" "$2.txt" | grep '^[<>]' | head -5 | tr '\n' ' ')"
}
# pack_product NAME: packs setup.dat beside the check into pkg-NAME.
pack_product() {
  mkdir -p "pkg-$1" support
  "$pack" build --stub "$stub" --script setup.dat --strings setup.csv --payload product --support support \
    --uninstaller "$uninstaller" --quiet -o "pkg-$1/setup.exe" >pack.log 2>&1 || { cat pack.log; fail "$1: packing"; }
}
install() {
  (cd "pkg-$1" && wine ./setup.exe /S /LOG=install.log) >/dev/null 2>&1
  local status=$?
  settle
  [ "$status" = 0 ] || fail "$1: install status $status: $(grep -a -i 'message\|error' "pkg-$1/install.log" | head -3)"
}
# uninstall DIR (Windows path of the installation folder) [nosettle]: its
# status. While the helper holds a file, the prefix's server never settles.
uninstall() {
  wine "$1\\Uninstall.exe" /S "/LOG=Z:$(pwd -P | tr / '\\')\\uninstall.log" >/dev/null 2>&1
  local status=$?
  [ "${2:-}" = nosettle ] || settle
  return $status
}

mkdir -p product
printf 'MZ game\n' >product/game.exe
printf 'readme\n' >product/readme.txt
crlf 'LANGUAGE,English' 'SETUP_STR_APP_NAME,"%0 Setup"' >setup.csv

# --- names in any language ----------------------------------------------------
names=('Vantor Readme' 'Lies mich für Spieler' 'Прочти меня перед игрой')
case_no=0
for name in "${names[@]}"; do
  case_no=$((case_no + 1))
  what="name '$name'"
  dir="C:\\Games\\$name"
  crlf 'L:auto' "I:N:$dir" "R:Software\\$name" "G:$name" \
    "U:D:Uninstall.exe:Named$case_no:$name" "A:$name" 'Q:directx:no' 'Q:openAL:no' \
    'F:game.exe:game.exe' "F:readme.txt:$name.txt" 'F:Uninstall.exe:Uninstall.exe' \
    "S:$name:game.exe" "SD:$name:$name.txt" "Q:filetype:.named$case_no:$name:game.exe:0" \
    "Q:registry:$name:string:hklm:Software\\$name:$name %(INSTALL_PATH)" >setup.dat
  pack_product "named$case_no"
  snapshot before
  install "named$case_no"
  folder="$prefix/drive_c/Games/$name"
  cmp -s product/readme.txt "$folder/$name.txt" || fail "$what: the file named so did not arrive"
  grep -aqF "F:$dir\\$name.txt" "$folder/Uninstall.log" || fail "$what: the log does not name its file"
  # The links, through the shell's link objects.
  links=$(wine "$reader" --folders | tr -d '\r')
  programs=$(printf '%s\n' "$links" | sed -n 's/^programs|//p')
  desktop=$(printf '%s\n' "$links" | sed -n 's/^desktop|//p')
  read_back=$(wine "$reader" "$programs\\$name\\$name.lnk" "$desktop\\$name.lnk" | tr -d '\r')
  printf '%s\n' "$read_back" | grep -qF "$programs\\$name\\$name.lnk|$dir\\game.exe|$dir|$name" ||
    fail "$what: the link in the group reads: $read_back"
  printf '%s\n' "$read_back" | grep -qF "$desktop\\$name.lnk|$dir\\$name.txt|$dir|$name" ||
    fail "$what: the desktop link reads: $read_back"
  # The registry: display name, product key, value, file type.
  snapshot installed
  for line in "\"DisplayName\"=\"$name\"" "[HKEY_LOCAL_MACHINE\\Software\\$name]" \
    "\"$name\"=\"$name C:\\\\Games\\\\$name\"" "[HKEY_LOCAL_MACHINE\\Software\\Classes\\$name\\shell\\open\\command]"; do
    grep -qiF "$line" installed.txt || fail "$what: the registry lacks $line"
  done
  uninstall "$dir"
  status=$?
  [ "$status" = 0 ] || fail "$what: uninstall status $status: $(tr -d '\r' <uninstall.log | head -5)"
  snapshot after
  same_as before after "$what"
done

# --- the shapes of valid scripts ----------------------------------------------
shapes=(
  'two-level key|R:Software\ShapeOne|U:D:Uninstall.exe:ShapeOne:Shape One|Q:registry:Path:string:hklm:Software\ShapeOne\Paths:%(INSTALL_PATH)'
  'value beside the product key|R:Software\Shape Studio\Two|U:D:Uninstall.exe:ShapeTwo:Shape Two|Q:registry:Lang:string:hklm:Software\Shape Studio\Shared:de'
  'uninstaller as written (mode -)|R:Software\Shape Studio\Three|U:-:Uninstall.exe:ShapeThree:Shape Three|Q:registry:Lang:string:hklm:Software\Shape Studio\Three:de'
)
for shape in "${shapes[@]}"; do
  IFS='|' read -r what rline uline qline <<<"$shape"
  crlf 'L:auto' 'I:N:C:\Games\Shape' "$rline" 'G:Shape' "$uline" 'A:Shape' 'Q:directx:no' 'Q:openAL:no' \
    'F:game.exe:game.exe' 'F:Uninstall.exe:Uninstall.exe' 'S:Play:game.exe' 'SD:Play Shape:game.exe' \
    "$qline" >setup.dat
  pack_product shape
  snapshot before
  install shape
  [ -f "$prefix/drive_c/Games/Shape/Uninstall.log" ] || fail "$what: no installation log"
  uninstall 'C:\Games\Shape'
  status=$?
  [ "$status" = 0 ] || fail "$what: uninstall status $status: $(tr -d '\r' <uninstall.log | head -5)"
  snapshot after
  same_as before after "$what"
done

# --- a file in use ------------------------------------------------------------
crlf 'L:auto' 'I:N:C:\Games\Held' 'R:Software\Held Games\Held' 'G:Held' \
  'U:D:Uninstall.exe:Held:Held' 'A:Held' 'Q:directx:no' 'Q:openAL:no' 'F:game.exe:game.exe' \
  'F:readme.txt:readme.txt' 'F:Uninstall.exe:Uninstall.exe' 'S:Play:game.exe' >setup.dat
pack_product held
snapshot before
install held
held=$prefix/drive_c/Games/Held
wine "$holder" 'C:\Games\Held\game.exe' 600 >/dev/null 2>&1 &
holder_pid=$!
for _ in $(seq 100); do [ -f "$held/game.exe.held" ] && break; sleep 0.2; done
[ -f "$held/game.exe.held" ] || fail "in use: the helper did not open the file"
uninstall 'C:\Games\Held' nosettle
status=$?
[ "$status" = 3 ] || fail "in use: uninstall status $status, not 3"
tr -d '\r' <uninstall.log | grep -q 'game.exe (another program has it open)' ||
  fail "in use: the reason is not named: $(tr -d '\r' <uninstall.log | head -5)"
[ -f "$held/game.exe" ] && [ -f "$held/Uninstall.exe" ] && [ -f "$held/Uninstall.log" ] ||
  fail "in use: the uninstaller or its log did not stay: $(ls "$held" | tr '\n' ' ')"
[ -f "$held/readme.txt" ] && fail "in use: the files not held were not removed"
snapshot partly
for line in '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Held]' \
  '[HKEY_LOCAL_MACHINE\Software\Held Games\Held]'; do
  grep -qiF "$line" partly.txt || fail "in use: $line went before the files"
done
: >"$held/game.exe.release"
wait "$holder_pid"
settle
uninstall 'C:\Games\Held'
status=$?
[ "$status" = 0 ] || fail "in use, second run: status $status: $(tr -d '\r' <uninstall.log | head -5)"
snapshot after
same_as before after "in use, second run"
finish_check
