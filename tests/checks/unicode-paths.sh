#!/usr/bin/env bash
# Any path in any language: a package whose files have accented and Cyrillic
# names installs under wine64 into a folder with accents, through a
# temporary folder under a Cyrillic user name, with every name right; a
# failed install of it rolls back to nothing. Uses build/native and
# build/win64 (or $SETUP_PACK, $WIN64_SETUP); builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
pack=$(readlink -f "${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}")
stub=$(readlink -f "${WIN64_SETUP:-$root/build/win64/src/App/setup.exe}")
for f in "$pack" "$stub"; do
  [ -f "$f" ] || { echo "unicode-paths check: $f is missing (build the native and win64 presets first)"; exit 1; }
done
check_name=unicode-paths
. "$root/tests/checks/common.bash"
crlf() { printf '%s\r\n' "$@"; }

mkdir -p product/Docs product/Дополнения support
printf 'café\n' >product/Docs/Café.txt
printf 'größe\n' >product/Docs/Größe.txt
printf 'ещё\n' >product/Дополнения/Карта.dat
printf 'MZ\n' >product/game.exe
crlf 'A:Unicode' 'L:100' 'I:N:C:\Games\Unicode' 'R:Software\Unicode' 'U:D:UnInstall.exe:Unicode:Unicode' \
  'Q:directx:no' 'Q:openAL:no' 'D:Docs:Docs' 'D:Дополнения:Дополнения' 'F:game.exe:game.exe' \
  'F:UnInstall.exe:UnInstall.exe' >setup.dat
crlf 'LANGUAGE,English' 'SETUP_STR_APP_NAME,"%0 Setup"' 'SETUP_STR_ERR_FILE_READ,"Cannot read %1"' \
  'SETUP_STR_ERR_FILE_CRC,"CRC error: %1"' 'SETUP_STR_RESULT_ERROR,"Setup failed"' >setup.csv
printf 'MZ uninstaller\n' >product/UnInstall.exe
mkdir -p pkg
"$pack" build --stub "$stub" --script setup.dat --strings setup.csv --payload product --support support \
  --quiet -o pkg/setup.exe >pack.log 2>&1 || { cat pack.log; fail "packing"; finish_check; }

. "$root/scripts/wine-env.sh"
prefix=$work/wineprefix
wine_prefix "$prefix"
# A temporary folder under a Cyrillic name, as a user called so has it.
mkdir -p "$prefix/drive_c/users/Пользователь/Temp"
target=$prefix/drive_c/Spiele/Größe\ Edition
(cd pkg && WINEPREFIX="$prefix" TEMP='C:\users\Пользователь\Temp' TMP='C:\users\Пользователь\Temp' \
  timeout 300 "$WINELOADER" setup.exe /S /LOG=install.log '/D=C:\Spiele\Größe Edition' >/dev/null 2>&1)
status=$?
[ "$status" = 0 ] || fail "install: status $status: $(grep -a Message pkg/install.log)"
for f in Docs/Café.txt Docs/Größe.txt Дополнения/Карта.dat game.exe; do
  cmp -s "product/$f" "$target/$f" || fail "$f did not arrive under its name"
done
grep -aq "F:C:\\\\Spiele\\\\Größe Edition\\\\Docs\\\\Café.txt" "$target/UnInstall.log" ||
  fail "the log does not name Café.txt in UTF-8: $(grep -a Caf "$target/UnInstall.log")"
ls "$prefix/drive_c/users/Пользователь/Temp" | grep -q 'Unicode - Installer' &&
  fail "the temporary folder under the Cyrillic name was left"

# A damaged package into the same kind of folder rolls back to nothing.
cp pkg/setup.exe bad.exe
size=$(stat -c %s bad.exe)
printf 'X' | dd of=bad.exe bs=1 seek=$((size - 200)) conv=notrunc 2>/dev/null
mkdir -p badpkg && mv bad.exe badpkg/setup.exe
(cd badpkg && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S /LOG=bad.log '/D=C:\Spiele\Größe Zwei' >/dev/null 2>&1)
status=$?
[ "$status" = 3 ] || fail "the damaged package: status $status, not 3"
if [ -e "$prefix/drive_c/Spiele/Größe Zwei/Docs" ]; then
  fail "the failed install did not roll back: $(cd "$prefix/drive_c/Spiele" && find "Größe Zwei" | tr '\n' ' ')"
  grep -a -v '^Setup step' badpkg/bad.log
fi
WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -k >/dev/null 2>&1
finish_check
