#!/usr/bin/env bash
# Installs the example product through the wizard under wine64 on a virtual
# display, in English, German and Russian, clicking through every page
# automatically, and saves one PNG per page and dialog to build/screenshots/
# (LANG-NN-NAME.png). Needs the native and win64 builds (scripts/main.sh or
# scripts/test.sh make them). Takes the package to install as its argument,
# or packs the example with the stand-ins of the outside components itself.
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
# The package: the one given (the main job's), or the example packed here
# with the stand-ins of the outside components it names.
if [ -n "${1:-}" ]; then
  cp "$1" "$out/setup.exe" || exit 1
else
  mkdir -p "$out/stage/support" "$out/stage/directx"
  cp -r examples/payload "$out/stage/payload" && cp -r examples/support/. "$out/stage/support/"
  cp build/win64/doubles/GameuxInstallHelper.dll "$out/stage/payload/"
  # A level large enough that the copy page is still up when the driver has
  # seen it show its names and holds it for the picture (the example's own
  # files are copied in a blink).
  head -c 96000000 /dev/zero | tr '\0' 'v' >"$out/stage/payload/Levels/shots.pak"
  cp build/win64/doubles/OpenALwEAX.exe "$out/stage/support/"
  cp build/win64/doubles/dsetup.dll "$out/stage/directx/"
  sed 's/^L:[0-9]*\r$/L:auto\r/' examples/setup.dat >"$out/stage/setup.dat"
  # Every opt-in part of the wizard, so that each has its picture: the
  # language question, the licence page (in the player's language) and the
  # desktop box.
  printf 'Q:language:ask\r\nQ:license:EULA%%L.txt\r\nQ:desktop:ask\r\n' >>"$out/stage/setup.dat"
  printf 'VANTOR END USER LICENCE AGREEMENT\r\n\r\n1. You may install and play Vantor on your own computers.\r\n2. You may not sell copies of it.\r\n3. The game comes as it is, without any warranty.\r\n' \
    >"$out/stage/support/EULA.txt"
  printf 'VANTOR ENDBENUTZER-LIZENZVERTRAG\r\n\r\n1. Sie d\xc3\xbcrfen Vantor auf Ihren eigenen Computern installieren und spielen.\r\n2. Sie d\xc3\xbcrfen keine Kopien verkaufen.\r\n3. Das Spiel wird ohne jede Gew\xc3\xa4hrleistung geliefert.\r\n' \
    >"$out/stage/support/EULA.german.txt"
  printf '\xd0\x9b\xd0\x98\xd0\xa6\xd0\x95\xd0\x9d\xd0\x97\xd0\x98\xd0\xaf VANTOR\r\n\r\n1. \xd0\x92\xd1\x8b \xd0\xbc\xd0\xbe\xd0\xb6\xd0\xb5\xd1\x82\xd0\xb5 \xd1\x83\xd1\x81\xd1\x82\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2\xd0\xb8\xd1\x82\xd1\x8c Vantor \xd0\xbd\xd0\xb0 \xd1\x81\xd0\xb2\xd0\xbe\xd0\xb8 \xd0\xba\xd0\xbe\xd0\xbc\xd0\xbf\xd1\x8c\xd1\x8e\xd1\x82\xd0\xb5\xd1\x80\xd1\x8b.\r\n' \
    >"$out/stage/support/EULA.russian.txt"
  "$pack" build --quiet --stub build/win64/src/App/setup.exe --script "$out/stage/setup.dat" \
    --strings examples/setup.csv --payload "$out/stage/payload" --support "$out/stage/support" \
    --directx "$out/stage/directx" --gzip 'Levels/*' 'Data/*' --lzss '*.txt' -o "$out/setup.exe" || exit 1
fi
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
