#!/usr/bin/env bash
# The player's windows in every language at two screen resolutions: the
# text-fit walk of the UI suite runs in a prefix at 96 DPI and in one whose
# registry says 144 (LogPixels), each checking that it got what it asked
# for. Then /LANG= with /S: a German run speaks German, an unknown language
# ends with status 1 and says why; and a product with a licence installs
# with /S only when /ACCEPTLICENSE is given. Uses build/native and build/win64;
# builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
pack=$(readlink -f "${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}")
stub=$(readlink -f "${WIN64_SETUP:-$root/build/win64/src/App/setup.exe}")
suite=$root/build/win64/tests/win32/win32_ui.exe
for f in "$pack" "$stub" "$suite"; do
  [ -f "$f" ] || { echo "wizard-texts check: $f is missing (build the native and win64 presets first)"; exit 1; }
done
check_name=wizard-texts
. "$root/tests/checks/common.bash"
start_display 63 || { echo "wizard-texts check: no free display"; exit 1; }
trap 'for p in "$work"/prefix-*; do WINEPREFIX=$p "$(dirname "$WINELOADER")/wineserver" -k 2>/dev/null; done; stop_display; rm -rf "$work"' EXIT

for dpi in 96 144; do
  prefix=$work/prefix-$dpi
  wine_prefix "$prefix"
  wine_unmanaged "$prefix"
  WINEPREFIX=$prefix "$WINELOADER" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  WINEPREFIX=$prefix "$WINELOADER" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  WINEPREFIX=$prefix "$(dirname "$WINELOADER")/wineserver" -w
  (cd "$(dirname "$suite")" && GS_EXPECT_DPI=$dpi WINEPREFIX=$prefix "$WINELOADER" "$suite" \
    --gtest_filter='TextFitTest.*' >"$work/fit-$dpi.log" 2>&1) ||
    { sed -n '/FAILED\|Failure\|needs\|runs out/p' "$work/fit-$dpi.log" | head -40; fail "texts that do not fit at $dpi DPI"; }
  grep -q '\[  PASSED  \] 2 tests' "$work/fit-$dpi.log" || fail "the walk at $dpi DPI did not run both tests"
done

# /LANG= with /S: the folder refused in the language asked for.
crlf() { printf '%s\r\n' "$@"; }
mkdir -p product support pkg
printf 'MZ\n' >product/game.exe
crlf 'A:Vantor' 'L:100' 'I:N:C:\Games\Vantor' 'R:Software\Vantor' 'Q:directx:no' 'Q:openAL:no' \
  'F:game.exe:game.exe' >setup.dat
"$pack" build --stub "$stub" --script setup.dat --strings "$root/examples/setup.csv" --payload product \
  --support support --quiet -o pkg/setup.exe >pack.log 2>&1 || { cat pack.log; fail "packing"; finish_check; }
prefix=$work/prefix-96
run() { WINEPREFIX=$prefix "$WINELOADER" pkg/setup.exe "$@" >/dev/null 2>&1; echo $?; }
status=$(run /S /LOG=Z:${work//\//\\}\\de.log /LANG=German '/D=Spiele\Vantor')
[ "$status" = 3 ] || fail "/LANG=German /S with a relative folder ended with $status, not 3"
grep -q 'ist kein vollständiger Pfad' "$work/de.log" 2>/dev/null ||
  fail "/LANG=German did not speak German: $(cat "$work/de.log" 2>/dev/null)"
status=$(run /S /LOG=Z:${work//\//\\}\\xx.log /LANG=Klingon)
[ "$status" = 1 ] || fail "an unknown /LANG= ended with $status, not 1"
grep -q 'Unknown language Klingon' "$work/xx.log" 2>/dev/null || fail "an unknown /LANG= did not say why"

# A licence and /S: nothing is installed without /ACCEPTLICENSE (status 1, the
# switch named), everything with it.
mkdir -p licensed/support licensed/pkg
printf 'Terms.\r\n' >licensed/support/EULA.txt
crlf 'A:Vantor' 'L:100' 'I:N:C:\Games\Licensed' 'R:Software\Licensed' 'Q:directx:no' 'Q:openAL:no' \
  'Q:license:EULA%L.txt' 'F:game.exe:game.exe' >licensed/setup.dat
"$pack" build --stub "$stub" --script licensed/setup.dat --strings "$root/examples/setup.csv" \
  --payload product --support licensed/support --quiet -o licensed/pkg/setup.exe >pack.log 2>&1 ||
  { cat pack.log; fail "packing with a licence"; finish_check; }
installed=$prefix/drive_c/Games/Licensed/game.exe
licensed() { WINEPREFIX=$prefix "$WINELOADER" licensed/pkg/setup.exe "$@" >/dev/null 2>&1; echo $?; }
status=$(licensed /S /LOG=Z:${work//\//\\}\\refused.log)
[ "$status" = 1 ] || fail "/S without /ACCEPTLICENSE ended with $status, not 1"
grep -q '/ACCEPTLICENSE' "$work/refused.log" 2>/dev/null ||
  fail "/S without /ACCEPTLICENSE did not name the switch: $(cat "$work/refused.log" 2>/dev/null)"
[ ! -e "$installed" ] || fail "/S without /ACCEPTLICENSE installed the product"
status=$(licensed /S /ACCEPTLICENSE)
[ "$status" = 0 ] || fail "/S /ACCEPTLICENSE ended with $status, not 0"
[ -e "$installed" ] || fail "/S /ACCEPTLICENSE did not install the product"
finish_check
