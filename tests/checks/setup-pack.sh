#!/usr/bin/env bash
# setup-pack end to end: a package built from a small generated product with
# the win64 installer as stub is inspected, read by objdump and wrestool,
# installed natively and under wine64 and compared with the product; the
# same inputs give the same bytes; a damaged volume, a missing volume file
# and bad input fail as they should.
# Uses build/native and build/win64 (or $SETUP_PACK, $NATIVE_SETUP,
# $WIN64_SETUP); builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
pack=${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}
native=${NATIVE_SETUP:-$root/build/native/src/App/setup}
stub=${WIN64_SETUP:-$root/build/win64/src/App/setup.exe}
for f in "$pack" "$native" "$stub"; do
  if [ ! -f "$f" ]; then
    echo "setup-pack check: $f is missing (build the native and win64 presets first)"
    exit 1
  fi
done
pack=$(readlink -f "$pack")
native=$(readlink -f "$native")
stub=$(readlink -f "$stub")
check_name=setup-pack
. "$root/tests/checks/common.bash"
# Runs setup-pack; keeps its status in rc, its output in out.txt and err.txt.
run() {
  "$pack" "$@" >out.txt 2>err.txt
  rc=$?
  if [ "$rc" -ge 128 ]; then fail "setup-pack $* crashed (status $rc)"; fi
}
# Compares an installed tree with the product (the installation log aside).
same_tree() {
  diff -r --exclude=UnInstall.log product "$1" >diff.txt 2>&1
}
crlf() { printf '%s\r\n' "$@"; }

# --- the product ---
mkdir -p product/Data/sub product/Levels product/Movies support/Pictures
printf 'MZ not really a game\n' >product/game.exe
printf 'MZ not really an uninstaller\n' >product/UnInstall.exe
printf 'MARKER-STORED-0123456789 kept as it is\n' >product/Data/stored.txt
seq 1 40000 >product/Data/numbers.txt       # LZSS entry
head -c 50000 /dev/urandom >product/Data/sub/noise.bin
: >product/Data/sub/empty.dat
seq 1 30000 | sed 's/^/level line /' >product/Levels/level1.pak  # gzip entry
head -c 70000 /dev/urandom >product/Movies/intro.bik
printf 'picture' >support/Pictures/slide1.bmp
mkdir -p directx && printf 'not really a library' >directx/dsetup.dll
crlf 'A:Testgame' 'L:400000' 'I:N:C:\Games\Test' 'R:Software\Testgame' \
  'U:D:UnInstall.exe:Testgame:Testgame' 'Q:directx:no' 'Q:openAL:no' \
  'D:Data:Data' 'D:Levels:Levels' 'D:Movies:Movies' 'F:game.exe:game.exe' \
  'F:UnInstall.exe:UnInstall.exe' >setup.dat
# The copy errors need their texts: an empty error text reads as no error.
crlf 'LANGUAGE,English' 'SETUP_STR_APP_NAME,"%0 Setup"' 'SETUP_STR_ERR_FILE_CRC,"CRC error: %1"' \
  'SETUP_STR_ERR_FILE_READ,"Cannot read %1"' 'SETUP_STR_BIN_FILE_NOT_FOUND,"setup01.bin is missing"' \
  'SETUP_STR_RESULT_ERROR,"Setup failed"' 'TESTGAME_TOOL,"..\\tool.exe"' >setup.csv
common=(--stub "$stub" --script setup.dat --strings setup.csv --payload product --support support
  --directx directx --gzip 'Levels/*' --lzss 'Data\numbers.txt' --quiet)

# --- build and inspect ---
mkdir -p pkg pkg2
run build "${common[@]}" -o pkg/setup.exe
if [ "$rc" != 0 ]; then
  fail "build: status $rc: $(cat err.txt)"
  exit 1
fi
run inspect pkg/setup.exe
[ "$rc" = 0 ] || fail "inspect of a whole package: status $rc: $(grep PROBLEM out.txt)"
grep -q '^8 ok, 0 unchecked, 0 problem' out.txt || fail "inspect: not all 8 files checked: $(tail -n1 out.txt)"
grep -q 'Levels\\level1.pak.gz	[0-9]*	volume 1' out.txt || fail "inspect: no gzip entry in the file list"
grep -q 'support bank:' out.txt && grep -q 'pictures\\slide1.bmp' out.txt || fail "inspect: no support file"

# --- the resources as other readers see them ---
wrestool -l pkg/setup.exe >wrestool.txt 2>&1 || fail "wrestool -l: $(cat wrestool.txt)"
for name in SETUP.DAT SETUP.CSV SETUP_FILE_LIST SETUP_3RD_PARTY_AND_DATA DIRECTX_INSTALLER; do
  grep -q "type=10 --name='$name'" wrestool.txt || fail "wrestool does not list $name"
done
x86_64-w64-mingw32-objdump -p pkg/setup.exe >objdump.txt 2>&1 || fail "objdump -p failed"
grep -qE 'Entry 2 [0-9a-f]+ [0-9a-f]+ Resource Directory \[\.rsrc\]' objdump.txt ||
  fail "objdump: no resource directory"
grep -q 'SETUP_3RD_PARTY_AND_DATA' objdump.txt || fail "objdump: resource names not shown"
[ "$(grep -c '^Entry 2 0000000000000000' objdump.txt)" = 0 ] || fail "objdump: empty resource directory"

# --- the publisher's icon replaces the stub's: one group, its images ---
grep -q "type=14 --name=" wrestool.txt || fail "the stub carries no icon group"
mkdir -p pkg3
for size in 16 32; do
  convert -size ${size}x${size} xc:'#2a7f3f' "icon$size.png" 2>/dev/null
done
icotool -c -o brand.ico icon16.png icon32.png 2>/dev/null || fail "icotool could not make an icon"
run build "${common[@]}" --icon brand.ico -o pkg3/setup.exe
[ "$rc" = 0 ] || fail "build --icon: status $rc: $(cat err.txt)"
wrestool -l pkg3/setup.exe >wrestool3.txt 2>&1
[ "$(grep -c 'type=14 ' wrestool3.txt)" = 1 ] && [ "$(grep -c 'type=3 ' wrestool3.txt)" = 2 ] ||
  fail "build --icon: not one group of two images: $(grep -E 'type=(3|14) ' wrestool3.txt)"
wrestool -x -t 14 pkg3/setup.exe -o extracted.ico 2>/dev/null
icotool -l extracted.ico 2>/dev/null | grep -q 'width=32' || fail "build --icon: the 32-pixel image is not the program's icon"
echo "not an icon" >bad.ico
run build "${common[@]}" --icon bad.ico -o pkg3/bad.exe
[ "$rc" != 0 ] && grep -q 'icon' err.txt || fail "build --icon with a bad file: status $rc"

# --- reproducible ---
run build "${common[@]}" -o pkg2/setup.exe
cmp -s pkg/setup.exe pkg2/setup.exe || fail "two builds of the same inputs differ"

# --- native install ---
"$native" /S /LOG="$work/native.log" pkg/setup.exe /D="$work/native" >/dev/null 2>&1
status=$?
[ "$status" = 0 ] || fail "native install: status $status: $(grep -i message native.log)"
same_tree native || fail "native install differs from the product: $(head -n5 diff.txt)"

# --- wine64 install in a fresh prefix, started from the package's directory ---
. "$root/scripts/wine-env.sh"
prefix=$work/wineprefix
wine_prefix "$prefix"
(cd pkg && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S /LOG=wine.log '/D=C:\Games\Test' \
  >/dev/null 2>&1)
status=$?
[ "$status" = 0 ] || fail "wine install: status $status: $(grep -i message pkg/wine.log 2>/dev/null)"
same_tree "$prefix/drive_c/Games/Test" || fail "wine install differs from the product: $(head -n5 diff.txt)"
rm -f pkg/wine.log

# --- a file larger than a gzip piece (16 MiB): several members, packed alike
# on any number of threads, installed whole natively and under wine64 ---
mkdir -p large/payload/Levels large/pkg
# Text, then random bytes as media are (a stored member), then text.
{ seq 1 2200000; head -c 17000000 /dev/urandom; seq 1 900000; } >large/payload/Levels/world.pak
crlf 'A:Testgame' 'L:auto' 'I:N:C:\Games\Large' 'Q:directx:no' 'Q:openAL:no' 'D:Levels:Levels' \
  >large/setup.dat
large=(--stub "$stub" --script large/setup.dat --strings setup.csv --payload large/payload
  --gzip 'Levels/*' --quiet)
run build "${large[@]}" --threads 2 -o large/pkg/setup.exe
[ "$rc" = 0 ] || fail "build of a file of several members: status $rc: $(cat err.txt)"
for threads in 1 5; do
  run build "${large[@]}" --threads $threads -o large/setup.exe
  cmp -s large/pkg/setup.exe large/setup.exe || fail "the build on $threads thread(s) differs from 2"
done
# Each member starts with the fixed header: deflate, no flags, the time, the
# level's flags, unknown system.
members=$(LC_ALL=C grep -obUaP '(?s)\x1f\x8b\x08\x00.{4}[\x00\x02\x04]\xff' large/pkg/setup.exe | wc -l)
[ "$members" = 3 ] || fail "a file of 40 MB packed as $members gzip member(s), not 3"
run inspect large/pkg/setup.exe
grep -q '^1 ok, 0 unchecked, 0 problem' out.txt || fail "inspect, several members: $(tail -n1 out.txt)"
"$native" /S /LOG="$work/large.log" large/pkg/setup.exe /D="$work/large-native" >/dev/null 2>&1
status=$?
[ "$status" = 0 ] || fail "native install of several members: status $status"
cmp -s large/payload/Levels/world.pak large-native/Levels/world.pak ||
  fail "native install of several members differs from the file"
(cd large/pkg && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S '/D=C:\Games\Large' \
  >/dev/null 2>&1)
status=$?
[ "$status" = 0 ] || fail "wine install of several members: status $status"
cmp -s large/payload/Levels/world.pak "$prefix/drive_c/Games/Large/Levels/world.pak" ||
  fail "wine install of several members differs from the file"
rm -rf large "$work/large-native" "$prefix/drive_c/Games/Large"

# --- a flipped byte in a stored file of the embedded volume ---
cp pkg/setup.exe bad.exe
offset=$(grep -obUa 'MARKER-STORED' bad.exe | head -n1 | cut -d: -f1)
printf 'X' | dd of=bad.exe bs=1 seek=$((offset + 3)) conv=notrunc 2>/dev/null
run inspect bad.exe
[ "$rc" = 1 ] || fail "inspect of a damaged package: status $rc"
grep -q 'PROBLEM Data\\stored.txt: crc' out.txt || fail "inspect does not name the damaged file"
mkdir -p before && printf 'was here\n' >before/old.txt && cp -a before damaged
"$native" /S /LOG="$work/damaged.log" bad.exe /D="$work/damaged" >/dev/null 2>&1
status=$?
[ "$status" = 3 ] || fail "install of a damaged package: status $status instead of 3"
grep -q 'CRC error' damaged.log || fail "install of a damaged package: no CRC message"
diff -r before damaged >/dev/null || fail "the failed install did not roll back: $(diff -r before damaged | head -n3)"
# Under Windows the CRC list is read in text mode: the same damage is caught.
mkdir -p badpkg && cp bad.exe badpkg/setup.exe
(cd badpkg && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S /LOG=wine.log '/D=C:\Games\Damaged' \
  >/dev/null 2>&1)
status=$?
[ "$status" = 3 ] || fail "wine install of a damaged package: status $status instead of 3"
grep -q 'CRC error' badpkg/wine.log || fail "wine install of a damaged package: no CRC message"
[ ! -e "$prefix/drive_c/Games/Damaged/Data" ] || fail "the failed wine install did not roll back"

# --- several embedded volumes ---
run build "${common[@]}" --volume-size 300K -o pkg2/split.exe
[ "$rc" = 0 ] || fail "build with split embedded volumes: status $rc: $(cat err.txt)"
run inspect pkg2/split.exe
[ "$rc" = 0 ] && grep -q '^volumes: [2-9] embedded' out.txt || fail "split embedded volumes: $(grep -E 'volumes|PROBLEM' out.txt)"
"$native" /S pkg2/split.exe /D="$work/split" >/dev/null 2>&1
status=$?
[ "$status" = 0 ] && same_tree split || fail "install from split embedded volumes: status $status"

# --- volume files, split, and one of them missing ---
mkdir -p files
run build "${common[@]}" --volumes files --volume-size 300K -o files/setup.exe
[ "$rc" = 0 ] || fail "build with volume files: status $rc: $(cat err.txt)"
nvol=$(ls files/setup*.bin 2>/dev/null | wc -l)
[ "$nvol" -ge 2 ] || fail "--volume-size 300K gave $nvol volume files"
for v in files/setup*.bin; do
  [ "$(stat -c %s "$v")" -le 307200 ] || fail "$v is larger than the volume size"
done
run inspect files/setup.exe
[ "$rc" = 0 ] || fail "inspect with volume files: status $rc: $(grep PROBLEM out.txt)"
"$native" /S files/setup.exe /D="$work/fromfiles" >/dev/null 2>&1
status=$?
[ "$status" = 0 ] || fail "install from volume files: status $status"
same_tree fromfiles || fail "install from volume files differs: $(head -n5 diff.txt)"
mv files/setup01.bin files/away.bin
run inspect files/setup.exe
[ "$rc" = 1 ] || fail "inspect without setup01.bin: status $rc"
"$native" /S /LOG="$work/missing.log" files/setup.exe /D="$work/missing" >/dev/null 2>&1
status=$?
[ "$status" = 3 ] || fail "install without setup01.bin: status $status instead of 3"
grep -q 'setup01.bin is missing' missing.log || fail "install without setup01.bin: no message"
[ ! -e missing/Data ] || fail "install without setup01.bin left files behind"

# --- two discs: volumes per disc, check files made ---
mkdir -p disc1 disc2
printf '%s\r\n' 'A:Testgame' 'L:400000' 'U:D:UnInstall.exe:Testgame:Testgame' 'F:game.exe:game.exe' \
  'F:UnInstall.exe:UnInstall.exe' \
  'C:TEST_1:disc1.id:' 'D:Data:Data' 'C:TEST_2:disc2.id:' 'D:Levels:Levels' 'D:Movies:Movies' >discs.dat
run build --stub "$stub" --script discs.dat --strings setup.csv --payload product --gzip 'Levels/*' \
  --disc TEST_1:disc1.id:disc1 --disc TEST_2:disc2.id:disc2 --quiet -o disc1/setup.exe
[ "$rc" = 0 ] || fail "build for two discs: status $rc: $(cat err.txt)"
[ -f disc1/disc1.id ] && [ -f disc2/disc2.id ] || fail "two discs: check files not made"
[ -f disc1/setup01.bin ] && [ -f disc2/setup02.bin ] && [ ! -e disc1/setup02.bin ] ||
  fail "two discs: volumes not placed per disc: $(ls disc1 disc2 | tr '\n' ' ')"
run inspect disc1/setup.exe --volume-dir disc2
[ "$rc" = 0 ] || fail "inspect of two discs: status $rc: $(grep PROBLEM out.txt)"
grep -q 'Movies\\intro.bik	[0-9]*	volume 2' out.txt || fail "two discs: a second disc's file is not in volume 2"

# --- what a script reaches beyond the product: the same warning from both tools ---
# One line added to the product's script (as its line 13); setup-pack build
# warns and still packs, setup-check reads the package and warns alike.
check=${SETUP_CHECK:-$root/build/native/src/Tools/setup-check/setup-check}
[ -x "$check" ] || fail "$check is missing (build the native preset first)"
run_reach='the uninstaller will not remove it (it refuses such a key and ends with status 3)'
declare -a reach=(
  'Q:registry:Go:string:hklm:Software\Microsoft\Windows\CurrentVersion\Run:%(INSTALL_PATH)\game.exe'
  "the registry value \"Go\" goes to \"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\", outside the product's own keys, and is an autostart key: Windows starts what it names whenever a user logs on; $run_reach: keep the product's values below the R key Software\\Testgame"
  'Q:registry:ImagePath:string:hklm:SYSTEM\CurrentControlSet\Services\testgame:x'
  "the registry value \"ImagePath\" goes to \"HKLM\\SYSTEM\\CurrentControlSet\\Services\\testgame\", outside the product's own keys, and is a service key: Windows starts the service or driver it names, with the system's rights; $run_reach: keep the product's values below the R key Software\\Testgame"
  'Q:registry:Debugger:string:hklm:Software\Microsoft\Windows NT\CurrentVersion\Image File Execution Options\notepad.exe:x'
  "and is the Image File Execution Options key: it can run another program in place of any program that starts; $run_reach"
  'Q:registry:AppInit_DLLs:string:hklm:Software\Microsoft\Windows NT\CurrentVersion\Windows:x'
  "and is the AppInit_DLLs value: Windows loads the libraries it names into every program that starts; $run_reach"
  'Q:registry::string:hklm:Software\Classes\*\shellex\ContextMenuHandlers\Testgame:x'
  "and is a shell extension or handler key: Explorer loads or runs what it names; $run_reach"
  'Q:registry::string:hklm:Software\Classes\txtfile\shell\open\command:x'
  "and is the Software\\Classes key of a type that is not the product's: it changes how other programs' files open; $run_reach"
  'Q:registry:x:string:hklm:Software\Other:y'
  "the registry value \"x\" goes to \"HKLM\\Software\\Other\", outside the product's own keys; $run_reach: keep the product's values below the R key Software\\Testgame"
  'Q:registry:x:string:hklm:Software\Testgame\Paths:y'
  ''
  'Q:filetype:.tgs:TestgameSave:..\..\Windows\notepad.exe:0'
  "the file type \".tgs\" opens with \"..\\..\\Windows\\notepad.exe\", which is not below the destination (the name leads out of its folder (\"..\")): the uninstaller removes only types whose program is the product's, so $run_reach: name a program below the destination"
  'S:Console:..\..\Windows\System32\cmd.exe'
  "the shortcut \"Console\" points to \"..\\..\\Windows\\System32\\cmd.exe\", which is not below the destination (the name leads out of its folder (\"..\")): it would start a file that is not the product's, which the uninstaller does not remove; name a file below the destination"
  'SD:Console:\Windows\System32\cmd.exe'
  "the desktop shortcut \"Console\" points to \"\\Windows\\System32\\cmd.exe\", which is not below the destination (the name is absolute)"
  'SD:Play:game.exe'
  ''
  'S:Tool:$TESTGAME_TOOL'
  "the shortcut \"Tool\" points to \"..\\tool.exe\", which is not below the destination"
  'W:-|-|C:\Windows\regedit.exe|Edit'
  "the finishing action names \"C:\\Windows\\regedit.exe\" with the base \"-\" (neither D, the destination, nor S): it starts whatever the player's system has under that name, which is not the product's; use the base D and a file below the destination"
  'E:+|D|game.exe|Play'
  ''
)
for ((i = 0; i < ${#reach[@]}; i += 2)); do
  line=${reach[i]} expected=${reach[i + 1]}
  { cat setup.dat; crlf "$line"; } >reach.dat
  rm -rf reachpkg && mkdir reachpkg
  run build "${common[@]}" --script reach.dat -o reachpkg/setup.exe
  [ "$rc" = 0 ] || fail "$line: setup-pack build status $rc: $(cat err.txt)"
  pack_found=$(grep -F 'setup.dat line 13: ' err.txt)
  "$check" reachpkg/setup.exe >check.txt 2>&1
  check_rc=$?
  [ "$check_rc" = 0 ] || fail "$line: setup-check status $check_rc"
  check_found=$(grep -F 'setup.dat line 13: ' check.txt | sed 's/^  //')
  for tool in setup-pack setup-check; do
    if [ "$tool" = setup-pack ]; then found=${pack_found#setup-pack: }; else found=$check_found; fi
    if [ -z "$expected" ]; then
      [ -z "$found" ] || fail "$line: $tool warns: $found"
    elif [ -z "$found" ]; then
      fail "$line: $tool gives no warning"
    elif [ "$(printf '%s\n' "$found" | wc -l)" != 1 ]; then
      fail "$line: $tool gives not one finding for the line: ${found:-none}"
    else
      case "$found" in
        "setup.dat line 13: warning: "*"$expected"*) ;;
        *) fail "$line: $tool says '$found'" ;;
      esac
    fi
  done
done

# --- bad input: a clear message, a non-zero status and no package ---
head -c 3000 /dev/urandom >notpe.exe
long=$(printf 'd%.0s' $(seq 1 200))
# Every file is in the CRC list, a name with blanks and a support file too:
# to the installer a file the package's list leaves out is damage.
mkdir -p blanks/product blanks/support/Redist
printf 'read me\n' >"blanks/product/Read Me.txt"
printf 'licence\n' >blanks/support/Redist/EULA.txt
crlf 'A:Blanks' 'L:100' 'I:N:C:\Games\Blanks' 'Q:directx:no' 'Q:openAL:no' \
  'F:Read Me.txt:Read Me.txt' 'X:Redist\EULA.txt:EULA.txt' >blanks/setup.dat
run build --stub "$stub" --script blanks/setup.dat --strings setup.csv --payload blanks/product \
  --support blanks/support --quiet -o blanks/setup.exe
[ "$rc" = 0 ] || fail "build with a name with blanks: status $rc: $(cat err.txt)"
grep -q 'blank' err.txt && fail "a name with blanks is still left out: $(cat err.txt)"
run inspect blanks/setup.exe
grep -q '^1 ok, 0 unchecked, 0 problem' out.txt || fail "inspect, a name with blanks: $(grep -E 'PROBLEM|unchecked' out.txt)"
(cd blanks && "$native" /S /LOG="$work/blanks.log" setup.exe "/D=$work/blanks-dest" >/dev/null 2>&1) ||
  fail "install of a name with blanks and a support file: $(grep -m2 Message "$work/blanks.log")"
cmp -s "blanks/product/Read Me.txt" "$work/blanks-dest/Read Me.txt" || fail "Read Me.txt was not installed"
cmp -s blanks/support/Redist/EULA.txt "$work/blanks-dest/EULA.txt" || fail "the support file was not installed"

mkdir -p longname/$long/$long/$long/$long/$long/$long && : >longname/$long/$long/$long/$long/$long/$long/f
mkdir -p huge && truncate -s 2G huge/big.bin
declare -a cases=(
  "missing payload|--payload nowhere|payload directory nowhere does not exist"
  "stub no executable|--stub notpe.exe|cannot be used"
  "missing stub|--stub absent.exe|does not exist"
  "name too long|--payload longname|name too long for a bank"
  "2 GiB|--payload huge|use --volumes files"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what option message <<<"$c"
  read -r -a extra <<<"$option"
  rm -rf bad && mkdir bad
  run build "${common[@]}" "${extra[@]}" -o bad/setup.exe
  [ "$rc" = 1 ] || fail "$what: status $rc"
  grep -q "$message" err.txt || fail "$what: message '$(cat err.txt)'"
  [ -z "$(ls -A bad)" ] || fail "$what: left $(ls -A bad | tr '\n' ' ')"
done

finish_check
