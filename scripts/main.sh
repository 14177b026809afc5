#!/usr/bin/env bash
# The main job: builds everything, packs the example product examples/ into
# one setup.exe, checks the package, and installs it unattended under wine64
# in a fresh prefix and natively, then shows what was installed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

if ! bash scripts/install-deps.sh; then
  echo "the dependencies could not be installed (see above): stopping"
  exit 1
fi
# The user's desktop and menu folders before the job, which must leave them so.
. scripts/user-folders.sh
mkdir -p build
user_folders_list >build/user-folders.before
. scripts/wine-env.sh

for preset in native win64 win32; do
  echo "== build $preset"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j"$jobs" >/dev/null; }; then
    echo "build of $preset failed"
    exit 1
  fi
done

out=$root/build/main
rm -rf "$out"
mkdir -p "$out"
pack=build/native/src/Tools/setup-pack/setup-pack

# The example with the project's stand-ins of the outside components of the
# build's own word size: the Game Explorer library in the payload, the
# OpenAL installer in the support files, the DirectX setup library packed
# as the package's DirectX folder.
stage_example() {
  local build=$1 dir=$2
  mkdir -p "$dir/support" "$dir/directx"
  cp -r examples/payload "$dir/payload"
  cp -r examples/support/. "$dir/support/"
  cp "$build/doubles/GameuxInstallHelper.dll" "$dir/payload/"
  cp "$build/doubles/OpenALwEAX.exe" "$dir/support/"
  cp "$build/doubles/dsetup.dll" "$dir/directx/"
}
# The example's L line is its payload folder's size; the stand-in and the
# placed uninstallers add to it, so the packed script lets setup-pack count.
sed 's/^L:[0-9]*\r$/L:auto\r/' examples/setup.dat >"$out/setup.dat"
# The package: the 64-bit stub and uninstaller run here; the 32-bit ones ship.
pack_example() {
  "$pack" build --quiet --stub "$1/src/App/setup.exe" --uninstaller "$1/src/App/uninstall.exe" \
    --script "$out/setup.dat" --strings examples/setup.csv \
    --payload "$2/payload" --support "$2/support" --directx "$2/directx" --gzip 'Levels/*' 'Data/*' \
    --lzss '*.txt' -o "$3"
}
echo "== pack examples/ with the stand-ins and uninstall.exe into $out/setup.exe (and setup-win32.exe for shipping)"
stage_example build/win64 "$out/example-win64"
stage_example build/win32 "$out/example-win32"
pack_example build/win64 "$out/example-win64" "$out/setup.exe" || exit 1
pack_example build/win32 "$out/example-win32" "$out/setup-win32.exe" || exit 1
ls -l "$out/setup.exe" "$out/setup-win32.exe" | awk '{print "   " $5 " bytes  " $9}'

echo "== inspect the package"
"$pack" inspect "$out/setup.exe" | sed 's/^/   /' || exit 1

# Lists the installed files with their sizes and checks them against the payload.
show_install() {
  local dir=$1 log=$2
  echo "   files installed:"
  (cd "$dir" && find . -type f | sort | while read -r f; do
    printf '     %8d  %s\n' "$(stat -c %s "$f")" "${f#./}"
  done)
  echo "   $(find "$dir" -type f | wc -l) files, $(du -sb "$dir" | cut -f1) bytes"
  # The uninstallers are setup-pack's placed copies, not the payload's.
  if diff -r "$out/example-win64/payload" "$dir" -x UnInstall.log -x EditorUninstall.log -x UnInstall.exe \
    -x EditorUninstall.exe >/dev/null; then
    echo "   every payload file is installed byte for byte (the uninstallers as placed by setup-pack)"
  else
    echo "   INSTALLED FILES DIFFER FROM THE PAYLOAD"
    diff -rq "$out/example-win64/payload" "$dir" -x UnInstall.log -x EditorUninstall.log -x UnInstall.exe \
      -x EditorUninstall.exe | sed 's/^/     /'
    return 1
  fi
  echo "   run log ($log):"
  grep -E '^(Message|Result|Installed to|Files|Bytes|Restart)' "$log" | sed 's/^/     /'
  echo "   installation log UnInstall.log:"
  tr -d '\r' <"$dir/UnInstall.log" | sed 's/^/     /'
}

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
prefix=$out/wineprefix
trap 'kill $xvfb 2>/dev/null; WINEPREFIX=$prefix "$(dirname "$WINELOADER")/wineserver" -k 2>/dev/null' EXIT
export DISPLAY=$display

echo "== install under wine64 into a fresh prefix ($prefix)"
wine_prefix "$prefix"
# The prefix's files (temporary folders aside) and HKLM\Software.
snapshot() {
  # The installers' private state folder stays once made; a journal in it still shows.
  (cd "$prefix/drive_c" && find . -path './users/*/Temp' -prune -o \
    \( -path './ProgramData/Game Setup' -o -path './ProgramData/Game Setup/State' \) -o -printf '%y %p\n' | sort &&
    find . -path './users/*/Temp' -prune -o -type f -exec sha256sum {} + | sort) >"$out/$1.files"
  WINEPREFIX="$prefix" "$WINELOADER" reg export 'HKLM\Software' "Z:${out//\//\\}\\$1.reg" /y >/dev/null 2>&1
  iconv -f UTF-16 -t UTF-8 "$out/$1.reg" | tr -d '\r' >"$out/$1.txt"
}
WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -w
snapshot before-install
mkdir -p "$out/records"
(cd "$out" && GS_DOUBLES_RECORDS="Z:${out//\//\\}\\records" WINEPREFIX="$prefix" "$WINELOADER" ./setup.exe /S '/LOG=Z:'"${out//\//\\}"'\wine-run.log' \
  '/D=C:\Games\Vantor') >"$out/wine-stdout.log" 2>&1
status=$?
echo "   setup.exe exit status $status"
wine_dir="$prefix/drive_c/Games/Vantor"
show_install "$wine_dir" "$out/wine-run.log" || status=1
echo "   registry keys written (wine reg query):"
for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantor' \
  'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantor Editor' 'HKLM\Software\Vantor Games' \
  'HKCR\.vtm' 'HKCR\VantorMission'; do
  WINEPREFIX="$prefix" "$WINELOADER" reg query "$key" /s 2>/dev/null | tr -d '\r' | sed 's/^/     /' | grep . ||
    { echo "     $key: MISSING"; status=1; }
done
echo "   shortcuts (read back through the shell: link|target|working directory|description):"
reader=build/win64/tests/win32/link-reader.exe
wine_do() { WINEPREFIX="$prefix" "$WINELOADER" "$@"; }
wine_do "$reader" --folders | tr -d '\r' | grep -E '^(programs|desktop)\|' | cut -d'|' -f2 |
  while IFS= read -r folder; do
    find "$(wine_do winepath -u "$folder" 2>/dev/null)" -name '*.lnk' 2>/dev/null | sort |
      while IFS= read -r lnk; do
        wine_do "$reader" "$(wine_do winepath -w "$lnk" 2>/dev/null | tr -d '\r')" | tr -d '\r' | sed 's/^/     /'
      done
  done
echo "   what the stand-ins were asked (DirectX, OpenAL, Game Explorer):"
cat "$out"/records/*.calls 2>/dev/null | sed 's/^/     /' || echo "     nothing"

echo "== remove it again under wine64: C:\\Games\\Vantor\\UnInstall.exe /S"
GS_DOUBLES_RECORDS="Z:${out//\//\\}\\records" WINEPREFIX="$prefix" "$WINELOADER" 'C:\Games\Vantor\UnInstall.exe' /S '/LOG=Z:'"${out//\//\\}"'\uninstall-run.log'
ustatus=$?
WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -w
echo "   uninstall.exe exit status $ustatus"
tr -d '\r' <"$out/uninstall-run.log" | sed 's/^/     /'
snapshot after-uninstall
# The settings file of the X line is kept by design (no log names it).
echo "   left in C:\\Games (kept on purpose: the X line's settings, in no log):"
(cd "$prefix/drive_c" && find Games -printf '     %y %p\n' 2>/dev/null | sort)
if diff <(grep -v ' ./Games' "$out/before-install.files") <(grep -v ' ./Games' "$out/after-uninstall.files") \
    >"$out/uninstall-files.diff" && [ "$(cd "$prefix/drive_c" && find Games -type f)" = "Games/Vantor/vantor.cfg" ] &&
  diff "$out/before-install.txt" "$out/after-uninstall.txt" >"$out/uninstall-registry.diff"; then
  echo "   the prefix's files and HKLM\\Software are as before the install, but for vantor.cfg"
else
  echo "   THE PREFIX DIFFERS FROM BEFORE THE INSTALL"
  head -n 20 "$out/uninstall-files.diff" "$out/uninstall-registry.diff" | sed 's/^/     /'
  ustatus=1
fi
[ "$ustatus" = 0 ] || status=1

echo "== install natively (build/native/src/App/setup)"
native_dir=$out/native-install
# Launchers and the registry store go to folders of this job, not the user's.
native_home=$out/native-home
mkdir -p "$native_home"
HOME=$native_home XDG_DATA_HOME=$native_home/data XDG_DESKTOP_DIR=$native_home/Desktop \
  build/native/src/App/setup /S "/LOG=$out/native-run.log" "$out/setup.exe" "/D=$native_dir"
nstatus=$?
echo "   setup exit status $nstatus"
show_install "$native_dir" "$out/native-run.log" || nstatus=1
echo "   launchers ($native_home):"
(cd "$native_home" && find . -name '*.desktop' | sort | sed 's/^/     /')
echo "   registry store ($native_home/data/game-setup/registry):"
sed 's/^/     /' "$native_home/data/game-setup/registry" 2>/dev/null || { echo "     MISSING"; nstatus=1; }
echo "== remove it natively (HOME=$native_home XDG_DATA_HOME=$native_home/data XDG_DESKTOP_DIR=$native_home/Desktop \
  build/native/src/App/uninstall /S)"
HOME=$native_home XDG_DATA_HOME=$native_home/data XDG_DESKTOP_DIR=$native_home/Desktop \
  build/native/src/App/uninstall /S "/LOG=$out/native-uninstall.log" "$native_dir/UnInstall.log"
echo "   uninstall exit status $?"
tr -d '\r' <"$out/native-uninstall.log" | sed 's/^/     /'
left=$(find "$native_dir" -type f 2>/dev/null | sed "s|^$native_dir/||")
if [ "$left" = vantor.cfg ]; then
  echo "   only vantor.cfg is left (the X line's settings, in no log)"
else
  echo "   LEFT AFTER THE NATIVE UNINSTALL: $left"
  nstatus=1
fi

echo "== install through the wizard under wine64, clicked through in English, German and Russian"
bash scripts/screenshots.sh "$out/setup.exe" 2>&1 | sed 's/^/   /'
gstatus=${PIPESTATUS[0]}
echo "   pictures of every page and dialog: $root/build/screenshots/*.png"

echo "== the user's desktop and menu folders ($gs_user_data, $gs_user_config, ~/Desktop)"
if left=$(user_folders_compare build/user-folders.before); then
  echo "   as before the job"
else
  echo "   THE JOB LEFT ENTRIES THERE:"
  printf '%s\n' "$left" | head -n 40 | sed 's/^/     /'
  status=1
fi

if [ "$status" = 0 ] && [ "$nstatus" = 0 ] && [ "$gstatus" = 0 ]; then
  echo "The example product was packed into one setup.exe, installed under wine64 (unattended and through the wizard) and natively, and removed again by its uninstaller."
else
  echo "The main job failed (wine64 status $status, native status $nstatus, wizard status $gstatus)."
  exit 1
fi
