#!/usr/bin/env bash
# Installs the example product through the wizard under wine64 on a virtual
# display, in English, German and Russian, clicking through every page
# automatically, and saves one PNG per page and dialog to build/screenshots/
# (LANG-NN-NAME.png). Needs the native and win64 builds (scripts/main.sh or
# scripts/test.sh make them); packs its own setup.exe from examples/.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/wine-env.sh

out=$root/build/screenshots
pack=build/native/src/Tools/setup-pack/setup-pack
driver=build/win64/tests/win32/wizard-driver.exe
for needed in "$pack" build/win64/src/App/setup.exe "$driver"; do
  [ -e "$needed" ] || { echo "screenshots: $needed is missing; build first"; exit 1; }
done
rm -rf "$out"
mkdir -p "$out/requests"
"$pack" build --quiet --stub build/win64/src/App/setup.exe --script examples/setup.dat \
  --strings examples/setup.csv --payload examples/payload --support examples/support \
  --gzip 'Levels/*' 'Data/*' --lzss '*.txt' -o "$out/setup.exe" || exit 1
cp "$driver" "$out/"

# A virtual display of our own on a free number.
start_display 70 || { echo "screenshots: no free display"; exit 1; }
prefix=$out/wineprefix
trap 'WINEPREFIX=$prefix "$(dirname "$WINELOADER")/wineserver" -k 2>/dev/null; stop_display' EXIT
wine_prefix "$prefix"

installed="$prefix/drive_c/Program Files/Vantor Games/Vantor"
winpath() { echo "Z:${1//\//\\}"; }

# Answers the driver's picture requests until it has finished (or a
# minute and a half passed): each names the window's rectangle on the screen.
serve_shots() {
  local lang=$1 request name x y w h end=$((SECONDS + 90))
  while [ ! -e "$out/requests/finished" ] && [ $SECONDS -lt $end ]; do
    for request in "$out"/requests/*.req; do
      [ -e "$request" ] || continue
      name=$(basename "$request" .req)
      read -r x y w h <"$request"
      import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$lang-$name.png" 2>/dev/null
      rm -f "$request"
      touch "$out/requests/$name.done"
    done
    sleep 0.05
  done
}

status=0
for entry in en:en_US.UTF-8 de:de_DE.UTF-8 ru:ru_RU.UTF-8; do
  lang=${entry%%:*}
  locale=${entry#*:}
  echo "== $lang ($locale)"
  rm -rf "$installed" "$out/requests"/*
  # The driver starts the installer in a desktop of its own (decorated
  # windows, as a player sees them) and clicks through it.
  (cd "$out" && LC_ALL=$locale LANG=$locale WINEPREFIX="$prefix" "$WINELOADER" \
    explorer /desktop=shots,1024x768 wizard-driver.exe --shots "$(winpath "$out/requests")" \
    --run setup.exe >"$out/$lang-driver.log" 2>&1) &
  run_pid=$!
  serve_shots "$lang"
  # The desktop outlives the programs in it: end the prefix's processes so
  # the next language starts afresh.
  WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -k 2>/dev/null
  wait "$run_pid"
  finished=$(tr -d "\r\n" <"$out/requests/finished" 2>/dev/null)
  [ "$finished" = 0 ] || { echo "   the driver failed ($finished): $(cat "$out/$lang-driver.log")"; status=1; }
  if [ -e "$installed/vantor.exe" ]; then
    echo "   installed into C:\\Program Files\\Vantor Games\\Vantor ($(find "$installed" -type f | wc -l) files)"
  else
    echo "   NOT INSTALLED"
    status=1
  fi
  ls "$out"/"$lang"-*.png 2>/dev/null | sed 's/^/   /'
done
rm -rf "$out/requests"
exit $status
