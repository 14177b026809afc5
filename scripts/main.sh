#!/usr/bin/env bash
# The main job: builds everything and runs the installer setup.exe under
# wine64 and Xvfb in a fresh prefix, with a screenshot of every message box it
# shows (each is answered with its default button).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

bash scripts/install-deps.sh
. scripts/wine-env.sh

for preset in native win64 win32; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j"$jobs" >/dev/null ||
    { echo "build of $preset failed"; exit 1; }
done

out=$root/build/main
rm -rf "$out"
mkdir -p "$out/run"
cp build/win64/src/App/setup.exe "$out/run/"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; WINEPREFIX=$out/wineprefix "$(dirname "$WINELOADER")/wineserver" -k 2>/dev/null' EXIT
export DISPLAY=$display

echo "== fresh wine prefix $out/wineprefix"
wine_prefix "$out/wineprefix"

echo "== run setup.exe in $out/run"
(cd "$out/run" && WINEDEBUG=+debugstr WINEPREFIX="$out/wineprefix" "$WINELOADER" ./setup.exe) \
  >"$out/setup.log" 2>&1 &
pid=$!
shots=0
deadline=$((SECONDS + 120))
while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
  win=$(xdotool search --onlyvisible --classname 'setup.exe' 2>/dev/null | head -n1)
  if [ -n "$win" ]; then
    sleep 0.5
    shots=$((shots + 1))
    import -window root "$out/shot-$shots.png" 2>/dev/null
    echo "   message box $shots: screenshot $out/shot-$shots.png"
    xdotool key --window "$win" Return 2>/dev/null
    # Wait for this box to close before looking for the next one.
    for _ in $(seq 1 20); do
      xdotool search --onlyvisible --classname 'setup.exe' 2>/dev/null | grep -qx "$win" || break
      sleep 0.2
    done
  fi
  sleep 0.3
done
if kill -0 "$pid" 2>/dev/null; then
  echo "setup.exe did not end within two minutes"
  kill "$pid"
  exit 1
fi
wait "$pid"
status=$?

echo "== steps the installer ran (from its diagnostic output)"
grep -oE 'Setup step [0-9]+ -> [0-9]+ \(result -?[0-9]+\)' "$out/setup.log" | sed 's/^/   /'
echo "   exit status $status, $shots message box(es)"
if grep -q 'Setup step 0 -> 100 (result 1)' "$out/setup.log"; then
  echo "The installer ended at step 100: the script \"setup.dat\" is missing (no package yet)."
fi
