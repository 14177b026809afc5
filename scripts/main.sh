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

# The package: the 64-bit stub and uninstaller run here; the 32-bit ones ship.
# The example's L line is its payload folder's size; the placed uninstallers
# add to it, so the packed script lets setup-pack count (L:auto).
sed 's/^L:[0-9]*\r$/L:auto\r/' examples/setup.dat >"$out/setup.dat"
pack_example() {
  "$pack" build --quiet --stub "$1/setup.exe" --uninstaller "$1/uninstall.exe" \
    --script "$out/setup.dat" --strings examples/setup.csv \
    --payload examples/payload --support examples/support --gzip 'Levels/*' 'Data/*' \
    --lzss '*.txt' -o "$2"
}
echo "== pack examples/ into $out/setup.exe (and setup-win32.exe for shipping), with uninstall.exe"
pack_example build/win64/src/App "$out/setup.exe" || exit 1
pack_example build/win32/src/App "$out/setup-win32.exe" || exit 1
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
  if diff -r examples/payload "$dir" -x UnInstall.log -x EditorUninstall.log -x UnInstall.exe \
    -x EditorUninstall.exe >/dev/null; then
    echo "   every payload file is installed byte for byte (the uninstallers as placed by setup-pack)"
  else
    echo "   INSTALLED FILES DIFFER FROM THE PAYLOAD"
    diff -rq examples/payload "$dir" -x UnInstall.log -x EditorUninstall.log -x UnInstall.exe \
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
  (cd "$prefix/drive_c" && find . -path './users/*/Temp' -prune -o -printf '%y %p\n' | sort &&
    find . -path './users/*/Temp' -prune -o -type f -exec sha256sum {} + | sort) >"$out/$1.files"
  WINEPREFIX="$prefix" "$WINELOADER" reg export 'HKLM\Software' "Z:${out//\//\\}\\$1.reg" /y >/dev/null 2>&1
  iconv -f UTF-16 -t UTF-8 "$out/$1.reg" | tr -d '\r' >"$out/$1.txt"
}
WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -w
snapshot before-install
(cd "$out" && WINEPREFIX="$prefix" "$WINELOADER" ./setup.exe /S '/LOG=Z:'"${out//\//\\}"'\wine-run.log' \
  '/D=C:\Games\Vantor') >"$out/wine-stdout.log" 2>&1
status=$?
echo "   setup.exe exit status $status"
wine_dir="$prefix/drive_c/Games/Vantor"
show_install "$wine_dir" "$out/wine-run.log" || status=1
echo "   registry keys written (wine reg query HKLM\\Software\\Vantor Games):"
WINEPREFIX="$prefix" "$WINELOADER" reg query 'HKLM\Software\Vantor Games' /s 2>/dev/null | tr -d '\r' |
  sed 's/^/     /' | grep . || echo "     none: this build does not write registry entries yet"

echo "== remove it again under wine64: C:\\Games\\Vantor\\UnInstall.exe /S"
WINEPREFIX="$prefix" "$WINELOADER" 'C:\Games\Vantor\UnInstall.exe' /S '/LOG=Z:'"${out//\//\\}"'\uninstall-run.log'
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
build/native/src/App/setup /S "/LOG=$out/native-run.log" "$out/setup.exe" "/D=$native_dir"
nstatus=$?
echo "   setup exit status $nstatus"
show_install "$native_dir" "$out/native-run.log" || nstatus=1
echo "== remove it natively (build/native/src/App/uninstall /S)"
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
bash scripts/screenshots.sh 2>&1 | sed 's/^/   /'
gstatus=${PIPESTATUS[0]}
echo "   pictures of every page and dialog: $root/build/screenshots/*.png"

if [ "$status" = 0 ] && [ "$nstatus" = 0 ] && [ "$gstatus" = 0 ]; then
  echo "The example product was packed into one setup.exe, installed under wine64 (unattended and through the wizard) and natively, and removed again by its uninstaller."
else
  echo "The main job failed (wine64 status $status, native status $nstatus, wizard status $gstatus)."
  exit 1
fi
