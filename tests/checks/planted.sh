#!/usr/bin/env bash
# What the installer reads comes from its own package: files planted beside
# the package and in the folder it is started from (a script, a CRC list, a
# string table, a folder named like a D line's source) change nothing, natively
# and under wine64, nor does a DirectX library or an OpenAL installer
# planted beside a package that carries neither. A disc layout (no script
# inside the installer) still reads its loose files, but walks no link and
# no loop of links. Names are
# found without regard to case natively, as on Windows.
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
