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

# The package: the 64-bit stub runs here; the 32-bit one is what ships.
pack_example() {
  "$pack" build --quiet --stub "$1" --script examples/setup.dat --strings examples/setup.csv \
    --payload examples/payload --support examples/support --gzip 'Levels/*' 'Data/*' \
    --lzss '*.txt' -o "$2"
}
echo "== pack examples/ into $out/setup.exe (and setup-win32.exe for shipping)"
pack_example build/win64/src/App/setup.exe "$out/setup.exe" || exit 1
pack_example build/win32/src/App/setup.exe "$out/setup-win32.exe" || exit 1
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
  if diff -r examples/payload "$dir" -x UnInstall.log -x EditorUninstall.log >/dev/null; then
    echo "   every payload file is installed byte for byte"
  else
    echo "   INSTALLED FILES DIFFER FROM THE PAYLOAD"
    diff -rq examples/payload "$dir" -x UnInstall.log -x EditorUninstall.log | sed 's/^/     /'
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
(cd "$out" && WINEPREFIX="$prefix" "$WINELOADER" ./setup.exe /S '/LOG=Z:'"${out//\//\\}"'\wine-run.log' \
  '/D=C:\Games\Vantor') >"$out/wine-stdout.log" 2>&1
status=$?
echo "   setup.exe exit status $status"
wine_dir="$prefix/drive_c/Games/Vantor"
show_install "$wine_dir" "$out/wine-run.log" || status=1
echo "   registry keys written (wine reg query HKLM\\Software\\Vantor Games):"
WINEPREFIX="$prefix" "$WINELOADER" reg query 'HKLM\Software\Vantor Games' /s 2>/dev/null | tr -d '\r' |
  sed 's/^/     /' | grep . || echo "     none: this build does not write registry entries yet"

echo "== install natively (build/native/src/App/setup)"
native_dir=$out/native-install
build/native/src/App/setup /S "/LOG=$out/native-run.log" "$out/setup.exe" "/D=$native_dir"
nstatus=$?
echo "   setup exit status $nstatus"
show_install "$native_dir" "$out/native-run.log" || nstatus=1

echo "== install through the wizard under wine64, clicked through in English, German and Russian"
bash scripts/screenshots.sh 2>&1 | sed 's/^/   /'
gstatus=${PIPESTATUS[0]}
echo "   pictures of every page and dialog: $root/build/screenshots/*.png"

if [ "$status" = 0 ] && [ "$nstatus" = 0 ] && [ "$gstatus" = 0 ]; then
  echo "The example product was packed into one setup.exe and installed under wine64 (unattended and through the wizard) and natively."
else
  echo "The main job failed (wine64 status $status, native status $nstatus, wizard status $gstatus)."
  exit 1
fi
