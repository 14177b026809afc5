#!/usr/bin/env bash
# System integration for real under wine64: a package that uses every line
# of it (S, SD, G, U twice, R, A, Q filetype, Q registry with
# %(INSTALL_PATH), Q gameexplorer with play and support tasks, the uninstall
# metadata, DirectX, OpenAL) is installed with the project's stand-ins of
# the outside components; the registry is read back key by key, every
# shortcut through the shell's link objects, the stand-ins' records and the
# installation logs are compared with what they must be. Then a failing Game
# Explorer registration must leave the prefix's files and registry exactly as
# before; a DirectX restart ends with status 4, a DirectX failure with its
# message and a success. Finally the same package natively: launchers and the
# registry store in temporary XDG folders. Uses build/native and build/win64;
# builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
pack=$(readlink -f "${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}")
native_setup=$(readlink -f "${NATIVE_SETUP:-$root/build/native/src/App/setup}")
win64=$(readlink -f "${WIN64_BUILD:-$root/build/win64}")
stub=$win64/src/App/setup.exe
doubles=$win64/doubles
reader=$win64/tests/win32/link-reader.exe
for f in "$pack" "$native_setup" "$stub" "$doubles/dsetup.dll" "$doubles/GameuxInstallHelper.dll" \
  "$doubles/OpenALwEAX.exe" "$reader"; do
  [ -f "$f" ] || { echo "integration check: $f is missing (build the native and win64 presets first)"; exit 1; }
done
check_name=integration
. "$root/tests/checks/common.bash"
crlf() { printf '%s\r\n' "$@"; }
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
# Compares a file with the expected text (given on standard input).
expect_file() {
  local what=$1 file=$2
  if ! diff -u - "$file" >"$work/diff.txt" 2>&1; then
    fail "$what differs from what it must be:"
    sed 's/^/    /' "$work/diff.txt"
  fi
}

# --- the product --------------------------------------------------------------
mkdir -p product/Editor support directx records
printf 'MZ vantor\n' >product/vantor.exe
printf 'MZ editor\n' >product/Editor/editor.exe
printf 'MZ uninstaller\n' >product/UnInstall.exe
printf 'MZ editor uninstaller\n' >product/Editor/EditorUninstall.exe
printf 'Readme\n' >product/readme.txt
printf 'description\n' >product/Vantor.gdf
cp "$doubles/GameuxInstallHelper.dll" product/
printf 'hresult=0\n' >product/gameux.answer
cp "$doubles/OpenALwEAX.exe" support/
printf 'exit=0\n' >support/OpenALwEAX.answer
cp "$doubles/dsetup.dll" directx/
printf 'setup=0\n' >directx/dsetup.answer
crlf 'I:N:C:\Games\Vantor' 'R:Software\Vantor Games\Vantor' 'G:Vantor Games\Vantor' 'L:auto' \
  'U:D:UnInstall.exe:Vantor:Remove %0' 'A:Vantor' \
  'Q:directx:dialog' 'Q:openAL:silent' 'Q:gameexplorer:Vantor.gdf' \
  'Q:geplaytask:Play:vantor.exe' 'Q:geplaytask:Editor:Editor\editor.exe:-new' 'Q:gesupporttask:Readme:readme.txt' \
  'Q:filetype:.vtm:VantorMission:Editor\editor.exe:0' \
  'Q:registry:InstallPath:string:hklm:Software\Vantor Games\Vantor:%(INSTALL_PATH)' \
  'Q:registry:Exe:string:hklm:Software\Vantor Games\Vantor\Paths:%(INSTALL_PATH)\vantor.exe' \
  'Q:publisher:Larkspire' 'Q:version:1.0' 'Q:url:https://vantor.example/' 'Q:displayicon:vantor.exe,0' \
  'F:vantor.exe:vantor.exe' 'F:UnInstall.exe:UnInstall.exe' 'F:readme.txt:readme.txt' \
  'F:GameuxInstallHelper.dll:GameuxInstallHelper.dll' 'F:gameux.answer:gameux.answer' 'F:Vantor.gdf:Vantor.gdf' \
  'U:D:Editor\EditorUninstall.exe:Vantor Editor:Remove the %0 editor' \
  'F:Editor\editor.exe:Editor\editor.exe' 'F:Editor\EditorUninstall.exe:Editor\EditorUninstall.exe' \
  'S:Tools\Editor:Editor\editor.exe' 'U:N' \
  'S:Play %0:vantor.exe' 'S:Readme:readme.txt' 'SD:Play %0:vantor.exe' >setup.dat
crlf 'LANGUAGE,English' 'SETUP_STR_APP_NAME,"%0 Setup"' 'SETUP_STR_RESULT_ERROR,"Setup failed"' \
  'SETUP_STR_RESULT_DIRECTX_ERROR,"DirectX could not be installed"' >setup.csv
build_package() {  # build_package DIR [extra setup-pack arguments]
  local dir=$1
  shift
  mkdir -p "$dir"
  "$pack" build --stub "$stub" --script setup.dat --strings setup.csv --payload product --support support \
    --quiet "$@" -o "$dir/setup.exe" >pack.log 2>&1 || { cat pack.log; fail "packing $dir"; finish_check; }
}
build_package pkg --directx directx

. "$root/scripts/wine-env.sh"
prefix=$work/wineprefix
wine_prefix "$prefix"
wine() { WINEPREFIX="$prefix" "$WINELOADER" "$@"; }
run_setup() {  # run_setup DIR LOGNAME: status in $status
  (cd "$1" && GS_DOUBLES_RECORDS=$(winpath "$work/records") WINEPREFIX="$prefix" timeout 300 "$WINELOADER" \
    setup.exe /S "/LOG=$2" >/dev/null 2>&1)
  status=$?
}
# Every key below a key, with its values, as `reg query` shows them: values
# sorted by name, the key asked for itself only when it holds values.
reg_dump() {
  for key in "$@"; do wine reg query "$key" /s 2>/dev/null | tr -d '\r' | sed 's/[[:space:]]*$//' | grep .; done
}

# --- install ----------------------------------------------------------------
run_setup pkg install.log
[ "$status" = 0 ] || fail "install: status $status: $(grep -a Message pkg/install.log)"
target=$prefix/drive_c/Games/Vantor
[ -f "$target/vantor.exe" ] || fail "vantor.exe was not installed"

uninstall='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall'
reg_dump "$uninstall\\Vantor" "$uninstall\\Vantor Editor" 'HKLM\Software\Vantor Games' 'HKCR\.vtm' \
  'HKCR\VantorMission' >registry.txt
size_kib=$(printf '0x%x' $(( ($(find product -type f -printf '%s\n' | paste -sd+ | bc) + 1023) / 1024 )))
expect_file "the registry" registry.txt <<EXPECTED
HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantor
    DisplayIcon    REG_SZ    C:\Games\Vantor\vantor.exe,0
    DisplayName    REG_SZ    Remove Vantor
    DisplayVersion    REG_SZ    1.0
    EstimatedSize    REG_DWORD    $size_kib
    InstallLocation    REG_SZ    C:\Games\Vantor
    NoModify    REG_DWORD    0x1
    NoRepair    REG_DWORD    0x1
    Publisher    REG_SZ    Larkspire
    UninstallString    REG_SZ    "C:\Games\Vantor\UnInstall.exe"
    URLInfoAbout    REG_SZ    https://vantor.example/
HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantor Editor
    DisplayIcon    REG_SZ    C:\Games\Vantor\vantor.exe,0
    DisplayName    REG_SZ    Remove the Vantor editor
    DisplayVersion    REG_SZ    1.0
    EstimatedSize    REG_DWORD    $size_kib
    InstallLocation    REG_SZ    C:\Games\Vantor
    NoModify    REG_DWORD    0x1
    NoRepair    REG_DWORD    0x1
    Publisher    REG_SZ    Larkspire
    UninstallString    REG_SZ    "C:\Games\Vantor\Editor\EditorUninstall.exe"
    URLInfoAbout    REG_SZ    https://vantor.example/
HKEY_LOCAL_MACHINE\Software\Vantor Games\Vantor
    InstallPath    REG_SZ    C:\Games\Vantor
    MAIN    REG_SZ    C:\Games\Vantor
HKEY_LOCAL_MACHINE\Software\Vantor Games\Vantor\Paths
    Exe    REG_SZ    C:\Games\Vantor\vantor.exe
HKEY_CLASSES_ROOT\.vtm
    (Default)    REG_SZ    VantorMission
HKEY_CLASSES_ROOT\VantorMission\DefaultIcon
    (Default)    REG_SZ    C:\Games\Vantor\Editor\editor.exe,0
HKEY_CLASSES_ROOT\VantorMission\shell
HKEY_CLASSES_ROOT\VantorMission\shell\open
HKEY_CLASSES_ROOT\VantorMission\shell\open\command
    (Default)    REG_SZ    "C:\Games\Vantor\Editor\editor.exe" "%1"
EXPECTED

# The shortcuts, read back through the shell: the current user's folders
# (the unattended install keeps the all-users page's default, cleared).
wine "$reader" --folders | tr -d '\r' >folders.txt
programs=$(grep '^programs|' folders.txt | cut -d'|' -f2)
desktop=$(grep '^desktop|' folders.txt | cut -d'|' -f2)
common=$(grep '^common-programs|' folders.txt | cut -d'|' -f2)
[ -n "$programs" ] && [ -n "$desktop" ] && [ "$programs" != "$common" ] || fail "special folders: $(cat folders.txt)"
group="$programs\\Vantor Games\\Vantor"
wine "$reader" "$group\\Play Vantor.lnk" "$group\\Readme.lnk" "$group\\Tools\\Editor.lnk" \
  "$desktop\\Play Vantor.lnk" | tr -d '\r' >links.txt
expect_file "the shortcuts" links.txt <<EXPECTED
$group\\Play Vantor.lnk|C:\\Games\\Vantor\\vantor.exe|C:\\Games\\Vantor|Play Vantor
$group\\Readme.lnk|C:\\Games\\Vantor\\readme.txt|C:\\Games\\Vantor|Readme
$group\\Tools\\Editor.lnk|C:\\Games\\Vantor\\Editor\\editor.exe|C:\\Games\\Vantor\\Editor|Tools\\Editor
$desktop\\Play Vantor.lnk|C:\\Games\\Vantor\\vantor.exe|C:\\Games\\Vantor|Play Vantor
EXPECTED
common_unix=$(wine winepath -u "$common" 2>/dev/null)
[ -n "$common_unix" ] && [ -e "$common_unix/Vantor Games" ] && fail "a shortcut went to the all-users folder"

# What the stand-ins were asked.
g='{0000ABCD-0012-3456-01AB-0CDE0F100203}'
expect_file "the Game Explorer calls" records/gameux.calls <<EXPECTED
AddToGameExplorerA gdf=C:\\Games\\Vantor\\Vantor.gdf path=C:\\Games\\Vantor\\ scope=2 guid=$g hresult=0x0
CreateTaskA scope=2 guid=$g kind=0 index=0 name=Play path=C:\\Games\\Vantor\\vantor.exe arguments=
CreateTaskA scope=2 guid=$g kind=0 index=1 name=Editor path=C:\\Games\\Vantor\\Editor\\editor.exe arguments=-new
CreateTaskA scope=2 guid=$g kind=1 index=0 name=Readme path=C:\\Games\\Vantor\\readme.txt arguments=
EXPECTED
# DirectX from the package (no DirectX folder beside it): unpacked into the
# run's temporary folder, which is that call's root; OpenAL from the support
# files, silently.
grep -qE '^DirectXSetupA root=C:\\users\\[^\\]+\\(AppData\\Local\\)?Temp\\Vantor - Installer\.[^\\ ]+\\DirectX flags=0x10018 owner=none library=C:\\users\\.*\\DirectX\\$' \
  records/dsetup.calls && [ "$(wc -l <records/dsetup.calls)" = 1 ] || fail "DirectX call: $(cat records/dsetup.calls)"
grep -qE '^OpenALwEAX \[C:\\users\\[^]]+\\Vantor - Installer\.[^\\]+\\OpenALwEAX\.exe\] \[/s\]$' records/openal.calls &&
  [ "$(wc -l <records/openal.calls)" = 1 ] || fail "OpenAL call: $(cat records/openal.calls)"

# The installation logs.
gpath=$(printf '%s' "$group" | sed 's/\\/\\\\/g')
tr -d '\r' <"$target/UnInstall.log" >uninstall-log.txt
tr -d '\r' <"$target/Editor/EditorUninstall.log" >editor-log.txt
# "D:" for every level of a folder below its drive, as the installer records them.
levels() {
  local path=$1 prefix=${1%%\\*} rest=${1#*\\} part
  IFS='\' read -ra parts <<<"$rest"
  for part in "${parts[@]}"; do
    prefix="$prefix\\$part"
    printf 'D:%s\n' "$prefix"
  done
}
guid='{    ABCD-  12-3456- 1AB- CDE F10 2 3}'
u='K:Software\Microsoft\Windows\CurrentVersion\Uninstall'
{
  echo 'Vantor'
  levels 'C:\Games\Vantor'
  for f in vantor.exe UnInstall.exe readme.txt GameuxInstallHelper.dll gameux.answer Vantor.gdf; do
    echo "F:C:\\Games\\Vantor\\$f"
  done
  echo 'D:C:\Games\Vantor\Editor'
  echo 'F:C:\Games\Vantor\Editor\editor.exe'
  echo 'F:C:\Games\Vantor\Editor\EditorUninstall.exe'
  levels "$group\\Tools"
  echo "F:$group\\Tools\\Editor.lnk"
  echo "F:$group\\Play Vantor.lnk"
  echo "F:$group\\Readme.lnk"
  levels "$desktop" | grep -vxF -f <(levels "$group\\Tools")
  echo "F:$desktop\\Play Vantor.lnk"
  echo "$u\\Vantor"
  echo "$u\\Vantor Editor"
  echo 'K:Software\Vantor Games'
  echo 'K:Software\Vantor Games\Vantor'
  for k in .vtm VantorMission 'VantorMission\shell' 'VantorMission\shell\open' 'VantorMission\shell\open\command' \
    'VantorMission\DefaultIcon'; do
    echo "C:$k"
  done
  echo 'K:Software\Vantor Games\Vantor\Paths'
  echo "G:$guid:C:\\Games\\Vantor\\GameuxInstallHelper.dll"
  echo 'F:C:\Games\Vantor\UnInstall.log'
  echo 'F:C:\Games\Vantor\Editor\EditorUninstall.log'
} >expected-uninstall-log.txt
{
  echo 'Vantor Editor'
  levels 'C:\Games\Vantor\Editor'
  echo 'F:C:\Games\Vantor\Editor\editor.exe'
  echo 'F:C:\Games\Vantor\Editor\EditorUninstall.exe'
  levels "$group\\Tools"
  echo "F:$group\\Tools\\Editor.lnk"
  echo "$u\\Vantor Editor"
  echo 'F:C:\Games\Vantor\Editor\EditorUninstall.log'
} >expected-editor-log.txt
expect_file "UnInstall.log" uninstall-log.txt <expected-uninstall-log.txt
expect_file "EditorUninstall.log" editor-log.txt <expected-editor-log.txt
grep -q $'\r$' "$target/UnInstall.log" || fail "the log's lines do not end with CR LF"

# --- /VERIFY and /REPAIR: a changed byte, a file cut short, a file deleted ---
run_check() {  # run_check SWITCH LOGNAME: status in $status
  (cd pkg && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S "$1" "/LOG=$2" >/dev/null 2>&1)
  status=$?
}
run_check /VERIFY verify-intact.log
[ "$status" = 0 ] || fail "/VERIFY of an intact install: status $status"
printf 'MZ vantoR\n' >"$target/vantor.exe"
printf 'Rea' >"$target/readme.txt"
rm "$target/Editor/editor.exe"
run_check /VERIFY verify-damaged.log
[ "$status" = 3 ] || fail "/VERIFY of a damaged install: status $status"
grep -a -e '^damaged: ' -e '^missing: ' pkg/verify-damaged.log | tr -d '\r' | sort -u >found.txt
expect_file "what /VERIFY found" found.txt <<'EXPECTED'
damaged: C:\Games\Vantor\readme.txt
damaged: C:\Games\Vantor\vantor.exe
missing: C:\Games\Vantor\Editor\editor.exe
EXPECTED
run_check /REPAIR repair.log
[ "$status" = 0 ] || fail "/REPAIR: status $status: $(grep -a Message pkg/repair.log)"
for f in vantor.exe readme.txt Editor/editor.exe; do
  cmp -s "product/$f" "$target/$f" || fail "/REPAIR did not bring back $f"
done
run_check /VERIFY verify-repaired.log
[ "$status" = 0 ] || fail "/VERIFY after /REPAIR: status $status"

# --- a failing Game Explorer registration: everything as before -------------
# The registry and the files of the prefix, as they are on the disk once
# Wine has written them (the times Wine stamps on keys left out).
snapshot() {
  WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -w
  # The installers' private state folder stays once made (empty when there
  # is nothing to undo); a journal left in it still shows.
  (cd "$prefix/drive_c" && find . -path './users/*/Temp' -prune -o -path './windows/temp' -prune -o \
    \( -path './ProgramData/Game Setup' -o -path './ProgramData/Game Setup/State' \) -o \
    -printf '%p %s\n' | LC_ALL=C sort)
  # Wine refreshes its view of the hardware at every start (System\..., the
  # network cards): not the installer's, left out.
  for hive in system.reg user.reg userdef.reg; do
    sed -E -e 's/^(\[.*\]) [0-9]+$/\1/' -e '/^#time=/d' "$prefix/$hive" |
      awk '/^\[/ { skip = ($0 ~ /^\[(System\\\\|Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\NetworkCards)/) }
           !skip'
  done
}
rm -rf "$prefix" records/*
wine_prefix "$prefix"
printf 'hresult=0x80004005\n' >product/gameux.answer
build_package pkg-fail --directx directx
snapshot >before.txt
run_setup pkg-fail fail.log
[ "$status" = 3 ] || fail "failed registration: status $status, not 3"
grep -aq 'Message.*Setup failed' pkg-fail/fail.log || fail "failed registration: no message: $(grep -a Message pkg-fail/fail.log)"
grep -q 'hresult=0x80004005' records/gameux.calls && ! grep -q CreateTaskA records/gameux.calls ||
  fail "failed registration: calls $(cat records/gameux.calls)"
snapshot >after.txt
if ! diff before.txt after.txt >snapshot-diff.txt; then
  fail "the failed installation left changes behind:"
  head -n 40 snapshot-diff.txt | sed 's/^/    /'
fi

# --- DirectX from the package: restart, then failure ------------------------
# A library planted beside the package answers too: it must never be called.
printf 'hresult=0\n' >product/gameux.answer
sed -i 's/^Q:directx:dialog\r$/Q:directx:silent\r/' setup.dat
mkdir -p dx-restart dx-error
cp "$doubles/dsetup.dll" dx-restart/ && printf 'setup=1\n' >dx-restart/dsetup.answer
cp "$doubles/dsetup.dll" dx-error/ && printf 'setup=-5\n' >dx-error/dsetup.answer
build_package pkg-dx --directx dx-restart
mkdir -p pkg-dx/DirectX
cp "$doubles/dsetup.dll" pkg-dx/DirectX/
printf 'setup=0\n' >pkg-dx/DirectX/dsetup.answer
rm -f records/*
run_setup pkg-dx restart.log
[ "$status" = 4 ] || fail "DirectX restart: status $status, not 4"
grep -qE '^DirectXSetupA root=C:\\users\\.*\\Vantor - Installer\.[^\\ ]+\\DirectX flags=0x10018' records/dsetup.calls &&
  [ "$(wc -l <records/dsetup.calls)" = 1 ] || fail "DirectX restart: calls $(cat records/dsetup.calls)"
grep -aq 'Restart needed' pkg-dx/restart.log || fail "DirectX restart: not told"
build_package pkg-dx --directx dx-error
run_setup pkg-dx dxerror.log
[ "$status" = 0 ] || fail "DirectX failure: status $status, not 0 (the installation itself succeeded)"
grep -aq 'Message.*DirectX could not be installed' pkg-dx/dxerror.log || fail "DirectX failure: no message"
grep -q "root=$(winpath "$work/pkg-dx" | sed 's/\\/\\\\/g')" records/dsetup.calls &&
  fail "the DirectX library beside the package was called: $(cat records/dsetup.calls)"
[ -f "$prefix/drive_c/Games/Vantor/UnInstall.log" ] || fail "DirectX failure: the installation was not kept"
WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -k >/dev/null 2>&1

# --- natively: launchers and the registry store in XDG folders of our own -----
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_DESKTOP_DIR=$work/home/Schreibtisch
mkdir -p "$HOME"
# From the package's folder: a loose setup.dat beside the installer wins.
(cd pkg && "$native_setup" /S "/LOG=$work/native.log" "$work/pkg/setup.exe" "/D=$work/native-install" >/dev/null 2>&1)
status=$?
[ "$status" = 0 ] || fail "native install: status $status: $(grep Message native.log)"
launcher="$XDG_DATA_HOME/applications/Vantor Games/Vantor/Play Vantor.desktop"
grep -qxF "Exec=wine \"$work/native-install/vantor.exe\"" "$launcher" 2>/dev/null ||
  fail "native launcher: $(cat "$launcher" 2>&1)"
[ -f "$XDG_DATA_HOME/applications/Vantor Games/Vantor/Tools/Editor.desktop" ] || fail "native: no editor launcher"
[ -f "$XDG_DESKTOP_DIR/Play Vantor.desktop" ] || fail "native: no desktop launcher"
store=$XDG_DATA_HOME/game-setup/registry
grep -qF "$(printf 'value\tHKLM\tSoftware\\\\Vantor Games\\\\Vantor\tMAIN\tsz\t%s' "$work/native-install")" "$store" ||
  fail "native registry store: $(cat "$store" 2>&1)"
grep -qE $'\tUninstallString\tsz\t".*UnInstall\\.exe"$' "$store" ||
  fail "native registry store: the uninstall command is not quoted: $(grep UninstallString "$store")"
grep -q 'not run natively' native.log || fail "native: no diagnostic line for the prerequisites"
# The product key now tells the next run that it is installed.
(cd pkg && "$native_setup" /S "/LOG=$work/native2.log" "$work/pkg/setup.exe" "/D=$work/native-install" >/dev/null 2>&1)
grep -q 'already installed' native2.log || fail "native: the second run did not find the product key"
WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -w >/dev/null 2>&1
finish_check
