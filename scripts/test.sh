#!/usr/bin/env bash
# Builds the native, win64 and win32 presets and runs every test that can run
# here: the native suites with ctest, the Windows suites under wine64, and the
# other checks registered below. Ends with one line "N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

if ! bash scripts/install-deps.sh; then
  echo "the dependencies could not be installed (see above): stopping"
  exit 1
fi
# The user's desktop and menu folders as they are before the run, which must
# leave them so; then a home of our own for everything the run starts.
. scripts/user-folders.sh
mkdir -p build
user_folders_list >build/user-folders.before
. scripts/wine-env.sh

passed=0
failed=0
note() { printf '== %s\n' "$*"; }
fail_step() { note "FAILED: $*"; failed=$((failed + 1)); }

build_preset() {
  local preset=$1
  note "build $preset"
  if cmake --preset "$preset" >"build-$preset.log" 2>&1 &&
     cmake --build --preset "$preset" -j"$jobs" >>"build-$preset.log" 2>&1; then
    rm -f "build-$preset.log"
    return 0
  fi
  tail -n 40 "build-$preset.log"
  fail_step "build of $preset (log: build-$preset.log)"
  return 1
}

# Adds the counts of a GoogleTest run's output (file $1) to the totals.
count_gtest() {
  local p f
  p=$(grep -E '^\[  PASSED  \] [0-9]+ test' "$1" | tail -n1 | grep -oE '[0-9]+' | head -n1)
  f=$(grep -E '^\[  FAILED  \] [0-9]+ test' "$1" | tail -n1 | grep -oE '[0-9]+' | head -n1)
  p=${p:-0}
  f=${f:-0}
  if ! grep -qE '^\[==========\] [0-9]+ tests? from .* ran' "$1"; then
    f=$((f + 1)) # crashed before its summary
  fi
  passed=$((passed + p))
  failed=$((failed + f))
  echo "$p passed, $f failed"
}

# --- native ---
if build_preset native; then
  note "native tests (ctest)"
  (cd build/native && ctest --output-on-failure -j"$jobs" >ctest.log 2>&1)
  total=$(grep -oE 'tests failed out of [0-9]+' build/native/ctest.log | grep -oE '[0-9]+$' || true)
  nfail=$(grep -oE '[0-9]+ tests failed out of' build/native/ctest.log | grep -oE '^[0-9]+' || true)
  total=${total:-0}
  nfail=${nfail:-0}
  if [ "$total" = 0 ]; then
    fail_step "ctest ran no tests"
  else
    grep -E '\*\*\*Failed|tests passed|tests failed' build/native/ctest.log | tail -n 20
    passed=$((passed + total - nfail))
    failed=$((failed + nfail))
  fi
fi

# --- win64 under wine64 ---
# The window suites need a display: a virtual one on a free number, stopped
# when the script ends.
trap stop_display EXIT  # start_display and stop_display: scripts/wine-env.sh

if build_preset win64; then
  prefix=$root/build/win64/wineprefix
  note "wine prefix $prefix"
  # The display first: the prefix's desktop keeps the display it started with.
  start_display && note "virtual display $DISPLAY" || fail_step "no virtual display for the window suites"
  wine_prefix "$prefix"
  wine_unmanaged "$prefix"
  for exe in $(find build/win64/tests -name 'unit_*.exe' -o -name 'win32_*.exe' | sort); do
    note "wine64 $exe"
    log=${exe%.exe}.log
    (cd "$(dirname "$exe")" && timeout 900 env WINEPREFIX="$prefix" "$WINELOADER" "./$(basename "$exe")") >"$log" 2>&1
    grep -E '^\[  FAILED  \]' "$log" | head -n 20
    count_gtest "$log"
  done
  WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -k >/dev/null 2>&1 || true
  stop_display
fi

# --- win32: the shipping target must build ---
build_preset win32 || true

# --- further checks (fuzz smoke runs, end-to-end installs) ---
for check in tests/checks/*.sh; do
  [ -e "$check" ] || continue
  note "check $check"
  if bash "$check"; then passed=$((passed + 1)); else fail_step "$check"; fi
done

note "the user's desktop and menu folders ($gs_user_data, $gs_user_config, ~/Desktop)"
if left=$(user_folders_compare build/user-folders.before); then
  passed=$((passed + 1))
else
  printf '%s\n' "$left" | head -n 40
  fail_step "the run left entries in the user's desktop or menu folders"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
