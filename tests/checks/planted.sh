#!/usr/bin/env bash
# What the installer reads comes from its own package: files planted beside
# the package and in the folder it is started from (a script, a CRC list, a
# string table, a folder named like a D line's source) change nothing, natively
# and under wine64, nor does a DirectX library or an OpenAL installer
# planted beside a package that carries neither. A disc layout (no script
# inside the installer) still reads its loose files, but walks no link and
# no loop of links. Names are found without regard to case natively, as on
# Windows. A journal planted in the temporary folder (where a killed
# installer's journal lay once) undoes nothing, natively and under wine64;
# a link planted in place of the journal's own folder stops the install
# before anything changes.
# Uses build/native and build/win64; builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
pack=$(readlink -f "${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}")
native=$(readlink -f "${NATIVE_SETUP:-$root/build/native/src/App/setup}")
stub=$(readlink -f "${WIN64_SETUP:-$root/build/win64/src/App/setup.exe}")
for f in "$pack" "$native" "$stub"; do
  [ -f "$f" ] || { echo "planted check: $f is missing (build the native and win64 presets first)"; exit 1; }
done
check_name=planted
. "$root/tests/checks/common.bash"
crlf() { printf '%s\r\n' "$@"; }

mkdir -p product/Data/sub product/Docs support
printf 'MZ the game\n' >product/game.exe
printf 'MZ the uninstaller\n' >product/UnInstall.exe
printf 'level one\n' >product/Data/level1.dat
printf 'deeper\n' >product/Data/sub/level2.dat
printf 'read me\n' >product/Docs/readme.txt
crlf 'A:Planted' 'L:1000' 'I:N:C:\Games\Planted' 'R:Software\Planted' \
  'U:D:UnInstall.exe:Planted:Planted' 'Q:directx:no' 'Q:openAL:no' \
  'F:game.exe:game.exe' 'F:UnInstall.exe:UnInstall.exe' 'D:Data:Data' 'D:Docs:Docs' >setup.dat
crlf 'LANGUAGE,English' 'SETUP_STR_APP_NAME,"%0 Setup"' 'SETUP_STR_RESULT_ERROR,"Setup failed"' \
  'SETUP_STR_ERR_FILE_CRC,"Damaged: %1"' >setup.csv
mkdir -p pkg
"$pack" build --stub "$stub" --script setup.dat --strings setup.csv --payload product --support support \
  --quiet -o pkg/setup.exe >pack.log 2>&1 || { cat pack.log; fail "packing"; finish_check; }

# plant KIND DIR: one planted thing of that kind in DIR.
plant() {
  case $1 in
    script)
      crlf 'A:Planted' 'L:1000' 'I:N:C:\Games\Planted' 'Q:directx:no' 'Q:openAL:no' \
        'X:planted.txt:planted-by-script.txt' >"$2/setup.dat"
      printf 'planted\n' >"$2/planted.txt" ;;
    crc)
      # Every file's CRC wrong: the package's own list must be the one used.
      printf 'game.exe:00000001\r\nData\\level1.dat:00000002\r\nDocs\\readme.txt:00000003\r\n' >"$2/setup.crc" ;;
    table)
      crlf 'LANGUAGE,English' 'SETUP_STR_APP_NAME,"PLANTED TABLE"' 'SETUP_STR_RESULT_ERROR,"PLANTED TABLE"' >"$2/setup.csv" ;;
    folder)
      mkdir -p "$2/Data" "$2/Docs"
      printf 'planted\n' >"$2/Data/planted.dat"
      printf 'planted readme\n' >"$2/Docs/readme.txt" ;;
  esac
}

. "$root/scripts/wine-env.sh"
prefix=$work/wineprefix
wine_prefix "$prefix"
for kind in script crc table folder; do
  for where in beside current; do
    rm -rf started && mkdir -p started
    rm -rf run && mkdir -p run && cp pkg/setup.exe run/
    if [ "$where" = beside ]; then plant "$kind" run; else plant "$kind" started; fi
    label="$kind planted $where"

    dest=$work/native-$kind-$where
    (cd started && "$native" /S /LOG="$work/native.log" ../run/setup.exe /D="$dest" >/dev/null 2>&1)
    status=$?
    [ "$status" = 0 ] || fail "native, $label: status $status: $(grep -m2 -E 'Message|rror' "$work/native.log")"
    diff -r --exclude=UnInstall.log product "$dest" >diff.txt 2>&1 || fail "native, $label: $(head -n 3 diff.txt)"
    grep -q PLANTED "$work/native.log" && fail "native, $label: the planted table was read"

    wdest="C:\\Games\\$kind-$where"
    (cd started && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" ../run/setup.exe /S /LOG=wine.log \
      "/D=$wdest" >/dev/null 2>&1)
    status=$?
    [ "$status" = 0 ] || fail "wine64, $label: status $status: $(grep -m2 -E 'Message|rror' started/wine.log 2>/dev/null)"
    diff -r --exclude=UnInstall.log product "$prefix/drive_c/Games/$kind-$where" >diff.txt 2>&1 ||
      fail "wine64, $label: $(head -n 3 diff.txt)"
    grep -q PLANTED started/wine.log 2>/dev/null && fail "wine64, $label: the planted table was read"
  done
done

# A journal planted where any program of the player's can write, naming a
# file outside every installation, and one naming a file of the product's
# folder: neither is acted on.
plant_journal() {  # TEMPFOLDER VICTIM DESTINATION
  printf 'setup-journal 2\nproduct\tPlanted\ndestination\t%s\ncreated\t%s\n' "$3" "$2" \
    >"$1/Planted - Installer.journal"
  printf 'setup-journal 2\nproduct\tPlanted\ndestination\t%s\ncreated\t%s\n' "$3" "$2" >"$1/Planted.journal"
}
mkdir -p "$work/victim" "$work/tmp"
printf 'precious\n' >"$work/victim/victim-test.dll"
dest=$work/native-journal
mkdir -p "$dest" && printf 'mine\n' >"$dest/save.dat"
plant_journal "$work/tmp" "$work/victim/victim-test.dll" "$work/victim"
plant_journal "$work/tmp" "$dest/save.dat" "$dest"
(cd pkg && TMPDIR=$work/tmp "$native" /S /LOG="$work/journal.log" setup.exe /D="$dest" >/dev/null 2>&1) ||
  fail "native, a planted journal: the install failed: $(grep -m2 -E 'Message|rror' "$work/journal.log")"
[ -f "$work/victim/victim-test.dll" ] || fail "native: a journal planted in the temporary folder deleted a file"
[ -f "$dest/save.dat" ] || fail "native: a journal planted in the temporary folder deleted the player's file"
grep -q 'interrupted' "$work/journal.log" && fail "native: a planted journal was taken for an interrupted run"
printf 'precious\n' >"$prefix/drive_c/windows/system32/victim-test.dll"
tmp_wine=$(find "$prefix/drive_c/users" -maxdepth 4 -type d -name Temp | head -n 1)
[ -n "$tmp_wine" ] || fail "wine64: no temporary folder in the prefix"
plant_journal "$tmp_wine" 'C:\windows\system32\victim-test.dll' 'C:\windows\system32'
(cd pkg && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S /LOG=journal.log '/D=C:\Games\Journal' \
  >/dev/null 2>&1) || fail "wine64, a planted journal: the install failed"
[ -f "$prefix/drive_c/windows/system32/victim-test.dll" ] ||
  fail "wine64: a journal planted in the temporary folder deleted a system file"
grep -q 'interrupted' pkg/journal.log 2>/dev/null && fail "wine64: a planted journal was taken for an interrupted run"

# The journal's folder replaced by a link to a folder of the player's: no
# journal is kept there, so nothing is installed (a killed run could not
# be undone), and nothing is written through the link.
state=$XDG_DATA_HOME/game-setup/state
rm -rf "$state" && mkdir -p "$(dirname "$state")" "$work/players"
ln -s "$work/players" "$state"
dest=$work/native-statelink
(cd pkg && "$native" /S /LOG="$work/statelink.log" setup.exe /D="$dest" >/dev/null 2>&1)
status=$?
[ "$status" = 3 ] || fail "native, the journal's folder is a link: status $status instead of 3"
[ -z "$(ls -A "$work/players")" ] || fail "native, the journal's folder is a link: written through it"
[ -e "$dest/game.exe" ] && fail "native, the journal's folder is a link: files were installed without a journal"
grep -q 'cannot record its changes' "$work/statelink.log" || fail "native, the journal's folder is a link: no message"
rm -f "$state"
# The same under wine64: the state folder under the machine's program data
# replaced by a link to a folder of the user's.
wstate="$prefix/drive_c/ProgramData/Game Setup/State"
rm -rf "$wstate" && mkdir -p "$(dirname "$wstate")" "$prefix/drive_c/users/Public/planted"
ln -s "$prefix/drive_c/users/Public/planted" "$wstate"
(cd pkg && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S /LOG=statelink.log '/D=C:\Games\StateLink' \
  >/dev/null 2>&1)
status=$?
[ "$status" = 3 ] || fail "wine64, the journal's folder is a link: status $status instead of 3"
[ -z "$(ls -A "$prefix/drive_c/users/Public/planted")" ] || fail "wine64, the journal's folder is a link: written through it"
[ -e "$prefix/drive_c/Games/StateLink/game.exe" ] && fail "wine64, the journal's folder is a link: installed without a journal"
rm -f "$wstate"
# Links inside the destination, as a program with the player's rights could
# plant them there: the run is refused with status 3 and a message naming the
# link, what it did is rolled back, and nothing outside the destination
# changes. Under wine64 the link is a symbolic link on the Unix side of
# drive_c, which Wine shows to the program as a reparse point.
plant_link() {  # KIND DEST OUTSIDE
  case $1 in
    folder) mkdir -p "$2" && ln -s "$3/Data" "$2/Data" ;;
    file) mkdir -p "$2" && ln -s "$3/game.exe" "$2/game.exe" ;;
    temporary) mkdir -p "$2" && ln -s "$3/new.exe" "$2/game.exe.setup-new" ;;
    destination) ln -s "$3" "$2" ;;
  esac
}
# listing DIR: every name below DIR (links not followed) with its bytes.
listing() { (cd "$1" 2>/dev/null && find . -print0 | sort -z | xargs -0 ls -ld --time-style=+ | awk '{$2=$3=$4="";print}'; \
  find . -type f -print0 | sort -z | xargs -0 -r md5sum) 2>/dev/null; }
wine_shows_links=unknown
for side in native wine64; do
  for kind in destination folder file temporary; do
    [ "$side" = wine64 ] && [ "$wine_shows_links" = no ] && continue
    label="$side, a link in place of the $kind"
    outside=$work/outside-$side-$kind
    mkdir -p "$outside/Data"
    printf 'the player'"'"'s own\n' >"$outside/game.exe"
    printf 'the player'"'"'s level\n' >"$outside/Data/level1.dat"
    if [ "$side" = native ]; then
      dest=$work/native-link-$kind
    else
      mkdir -p "$prefix/drive_c/Games"
      dest=$prefix/drive_c/Games/link-$kind
    fi
    plant_link "$kind" "$dest" "$outside"
    outside_before=$(listing "$outside")
    dest_before=$(listing "$dest")
    rm -rf run && mkdir -p run && cp pkg/setup.exe run/
    if [ "$side" = native ]; then
      (cd run && "$native" /S /LOG="$work/run.log" setup.exe /D="$dest" >/dev/null 2>&1)
      status=$?
    else
      (cd run && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S /LOG=run.log \
        "/D=C:\\Games\\link-$kind" >/dev/null 2>&1)
      status=$?
      cp run/run.log "$work/run.log" 2>/dev/null
      # Wine 8 follows a Unix symbolic link inside drive_c as if it were the
      # folder or file itself: no reparse point for the program to see.
      if [ "$wine_shows_links" = unknown ]; then
        if grep -q 'A link inside the installation folder' "$work/run.log"; then
          wine_shows_links=yes
        else
          wine_shows_links=no
          echo "planted check: NOTE $("$WINELOADER" --version) shows no Unix symbolic link in drive_c as a" \
            "reparse point (it follows it); the wine64 link rows are not run"
          continue
        fi
      fi
    fi
    [ "$status" = 3 ] || fail "$label: status $status, not 3"
    grep -q 'A link inside the installation folder leads elsewhere' "$work/run.log" ||
      fail "$label: no message of the link: $(grep -m2 -E 'Message|rror' "$work/run.log")"
    [ "$(listing "$outside")" = "$outside_before" ] || fail "$label: something outside the destination changed"
    [ "$(listing "$dest")" = "$dest_before" ] || fail "$label: the destination was not rolled back"
  done
done

# A folder the run made, replaced by a link between two of its files (natively;
# under Wine a folder the run holds cannot be renamed by a Windows program,
# and a Unix program is not bound by that). Two loose sources are FIFOs, so
# both workers wait on them while Data\late.dat is already handed over.
mkdir -p gated/Data "$work/outside-gated"
printf 'early\n' >gated/Data/early.dat
printf 'late\n' >gated/Data/late.dat
mkfifo gated/gate1 gated/gate2
crlf 'A:Gated' 'L:1000' 'I:N:C:\Games\Gated' 'Q:directx:no' 'Q:openAL:no' 'F:Data\early.dat:Data\early.dat' \
  'F:gate1:gate1' 'F:gate2:gate2' 'F:Data\late.dat:Data\late.dat' >gated/setup.dat
cp setup.csv gated/
dest=$work/native-gated
(cd gated && timeout 120 "$native" /S /LOG="$work/gated.log" /D="$dest" >/dev/null 2>&1) &
gated=$!
for _ in $(seq 100); do [ -f "$dest/Data/early.dat" ] && break; sleep 0.1; done
sleep 1
mv "$dest/Data" "$dest/Data.moved" && ln -s "$work/outside-gated" "$dest/Data"
printf 'gate\n' >gated/gate1
printf 'gate\n' >gated/gate2
wait "$gated"
status=$?
[ "$status" = 3 ] || fail "native, a folder replaced by a link between two files: status $status, not 3"
grep -q 'A link inside the installation folder leads elsewhere' "$work/gated.log" ||
  fail "native, a folder replaced by a link between two files: no message of the link"
[ -z "$(ls -A "$work/outside-gated")" ] || fail "native, a folder replaced by a link between two files: written through it"

# A library and a program planted beside a package that asks for DirectX and
# OpenAL but carries neither: neither is loaded or run (each would leave a
# mark on drive C), and the install tells that OpenAL is missing.
mkdir -p marks asking
printf '#include <windows.h>\nBOOL WINAPI DllMain(HINSTANCE h, DWORD r, LPVOID p) {\n  if (r == DLL_PROCESS_ATTACH) CloseHandle(CreateFileA("C:\\\\planted-library-loaded", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));\n  return TRUE;\n}\n' >marks/dll.c
printf '#include <windows.h>\nint main(void) {\n  CloseHandle(CreateFileA("C:\\\\planted-program-ran", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));\n  return 0;\n}\n' >marks/exe.c
if x86_64-w64-mingw32-gcc -shared -o marks/dsetup.dll marks/dll.c && x86_64-w64-mingw32-gcc -o marks/OpenALwEAX.exe marks/exe.c; then
  crlf 'A:Asking' 'L:1000' 'I:N:C:\Games\Asking' 'F:game.exe:game.exe' >asking.dat
  "$pack" build --stub "$stub" --script asking.dat --strings setup.csv --payload product --support support \
    --quiet -o asking/setup.exe >pack.log 2>&1 || { cat pack.log; fail "packing the asking package"; }
  mkdir -p asking/DirectX && cp marks/dsetup.dll asking/DirectX/ && cp marks/OpenALwEAX.exe asking/
  (cd asking && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S /LOG=asking.log >/dev/null 2>&1)
  status=$?
  [ "$status" = 0 ] || fail "wine64, planted DirectX and OpenAL: status $status: $(grep -a -m2 Message asking/asking.log)"
  [ -e "$prefix/drive_c/planted-library-loaded" ] && fail "wine64: the dsetup.dll beside the package was loaded"
  [ -e "$prefix/drive_c/planted-program-ran" ] && fail "wine64: the OpenALwEAX.exe beside the package was run"
  grep -aq 'OpenAL installer is missing' asking/asking.log || fail "wine64: no word that OpenAL is missing: $(grep -a Message asking/asking.log)"
else
  fail "cannot build the planted library and program"
fi
WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -k >/dev/null 2>&1

# A disc layout: the script lies loose and the installer carries none, so
# the current folder is read, but a link in it is not followed: neither a
# loop back to its own folder nor a way out to the system's folders.
mkdir -p disc/Data/sub
cp product/game.exe product/UnInstall.exe disc/
cp product/Data/level1.dat disc/Data/ && cp product/Data/sub/level2.dat disc/Data/sub/
mkdir -p disc/Docs && cp product/Docs/readme.txt disc/Docs/
cp setup.dat setup.csv disc/
ln -s .. disc/Data/sub/loop
ln -s /etc disc/Data/system
dest=$work/native-disc
(cd disc && timeout 120 "$native" /S /LOG="$work/disc.log" /D="$dest" >/dev/null 2>&1)
status=$?
[ "$status" = 0 ] || fail "native disc layout: status $status: $(grep -m2 -E 'Message|rror' "$work/disc.log")"
diff -r --exclude=UnInstall.log product "$dest" >diff.txt 2>&1 || fail "native disc layout: $(head -n 3 diff.txt)"
grep -q 'is a link; not followed' "$work/disc.log" || fail "native disc layout: no word of the links passed over"

# Names are found without regard to case natively too, as Windows finds
# them: the script names "Redist\EULA.txt", the support files hold
# "redist/eula.txt".
mkdir -p casesupport/redist
printf 'the licence\n' >casesupport/redist/eula.txt
crlf 'A:Casefold' 'L:1000' 'I:N:C:\Games\Casefold' 'Q:directx:no' 'Q:openAL:no' \
  'F:game.exe:game.exe' 'X:Redist\EULA.txt:Licence.txt' >case.dat
mkdir -p casepkg
"$pack" build --stub "$stub" --script case.dat --strings setup.csv --payload product --support casesupport \
  --quiet -o casepkg/setup.exe >pack.log 2>&1 || { cat pack.log; fail "packing the case package"; }
dest=$work/native-case
(cd casepkg && "$native" /S /LOG="$work/case.log" setup.exe /D="$dest" >/dev/null 2>&1) ||
  fail "native, a support file named in another case: $(grep -m2 -E 'Message|rror' "$work/case.log")"
cmp -s casesupport/redist/eula.txt "$dest/Licence.txt" || fail "native, a support file named in another case was not installed"
finish_check
