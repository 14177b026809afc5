#!/usr/bin/env bash
# The commands of docs/script.md work as written: every fenced block whose
# info string is "sh runnable" runs, in the order of the page, in a scratch
# folder that holds a link to build/ and a copy of examples/ (so the blocks'
# paths are the ones the page gives from the repository's root). A block
# that ends with a non-zero status fails the check. Uses build/native and
# build/win64; builds nothing itself, writes only into the scratch folder.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
page=$root/docs/script.md
for f in "$root/build/native/src/Tools/setup-pack/setup-pack" \
  "$root/build/native/src/Tools/setup-check/setup-check" \
  "$root/build/win64/src/App/setup.exe" "$root/build/win64/src/App/uninstall.exe"; do
  [ -f "$f" ] || { echo "docs check: $f is missing (build the native and win64 presets first)"; exit 1; }
done
check_name=docs
. "$root/tests/checks/common.bash"
export TMPDIR=$work HOME=$work/home
mkdir -p "$HOME" scratch blocks
ln -s "$root/build" scratch/build
cp -R "$root/examples" scratch/examples

# One file per block, numbered in page order, with the line it starts on.
awk -v dir=blocks '
  /^```sh runnable[ \t]*$/ { n++; file = sprintf("%s/%03d-%d.sh", dir, n, NR + 1); inside = 1; next }
  inside && /^```[ \t]*$/ { inside = 0; close(file); next }
  inside { print > file }
  END { if (inside) { print "unterminated block at the end of the page" > "/dev/stderr"; exit 1 } }
' "$page" || fail "the page has a runnable block without its closing fence"

count=$(find blocks -name '*.sh' | wc -l)
[ "$count" -gt 0 ] || fail "no block of $page is marked \"sh runnable\""
for block in $(find blocks -name '*.sh' | sort); do
  line=$(basename "$block" .sh)
  line=${line#*-}
  (cd scratch && bash -e -o pipefail "$work/$block") >"$block.log" 2>&1
  status=$?
  [ "$status" = 0 ] ||
    fail "the block at docs/script.md line $line ended with status $status: $(tail -n 5 "$block.log")"
done
echo "docs check: $count runnable block(s)"
finish_check
