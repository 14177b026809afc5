#!/usr/bin/env bash
# banktool by hand: create, list and extract round trips on a generated tree,
# a bank whose entry name leads outside the target, and damaged banks.
# Uses the native build (build/native, or $BANKTOOL); builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=${BANKTOOL:-$root/build/native/src/Tools/banktool/banktool}
if [ ! -x "$tool" ]; then
  echo "banktool check: $tool is missing (build the native preset first)"
  exit 1
fi
check_name=banktool
. "$root/tests/checks/common.bash"
# Runs the tool; keeps its status in rc and its error output in err.txt.
run() {
  "$tool" "$@" >out.txt 2>err.txt
  rc=$?
  if [ "$rc" -ge 128 ]; then fail "banktool $* crashed (status $rc)"; fi
}

# --- a small tree: files at the top, in a subdirectory and deeper ---
mkdir -p tree/sub/deeper
printf 'top level\n' >tree/top.txt
seq 1 30000 >tree/sub/numbers.txt
head -c 5000 /dev/urandom >tree/sub/deeper/noise.bin
: >tree/empty.dat
printf 'inside the gzip file\n' | gzip -c >tree/packed.txt.gz

for mode in stored lzss; do
  opts=()
  [ "$mode" = lzss ] && opts=(--lzss --prefix data)
  run create "$mode.bank" tree "${opts[@]}"
  [ "$rc" = 0 ] || fail "create $mode: status $rc: $(cat err.txt)"

  run list "$mode.bank"
  [ "$rc" = 0 ] || fail "list $mode: status $rc"
  entries=$(grep -vc '^property' out.txt)
  [ "$entries" = 5 ] || fail "list $mode: $entries entries instead of 5"
  grep -q "^sub\\\\numbers.txt	$mode	" out.txt || fail "list $mode: no sub\\numbers.txt line"
  # Names are listed in the sorted order they were written in.
  [ "$(grep -v '^property' out.txt | cut -f1 | tr '\n' ' ')" = \
    'empty.dat packed.txt.gz sub\deeper\noise.bin sub\numbers.txt top.txt ' ] ||
    fail "list $mode: unexpected order: $(cut -f1 out.txt | tr '\n' ' ')"
  if [ "$mode" = lzss ]; then
    grep -q "^property	prefix	data$" out.txt || fail "list lzss: no prefix property"
  fi

  run extract "$mode.bank" "out-$mode"
  [ "$rc" = 0 ] || fail "extract $mode: status $rc: $(cat err.txt)"
  diff -r tree "out-$mode" >/dev/null || fail "extract $mode: the tree differs"
done

run extract lzss.bank out-gz --gunzip
[ "$rc" = 0 ] || fail "extract --gunzip: status $rc: $(cat err.txt)"
[ "$(cat out-gz/packed.txt 2>/dev/null)" = 'inside the gzip file' ] ||
  fail "extract --gunzip: packed.txt is not the unpacked text"
[ ! -e out-gz/packed.txt.gz ] || fail "extract --gunzip: the .gz name was kept"
cmp -s tree/sub/numbers.txt out-gz/sub/numbers.txt || fail "extract --gunzip: other entries differ"

# A bank made inside its own directory does not take itself in.
run create tree/self.bank tree
run list tree/self.bank
grep -q '^self.bank' out.txt && fail "create: the bank holds itself"
rm -f tree/self.bank

# --- a bank with an entry "..\evil", made byte by byte ---
entry() { # name, stored size (< 256)
  printf '%s\0' "$1"
  printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
  printf "\\$(printf '%03o' "$2")\\0\\0\\0"
}
{
  entry good.txt 4
  entry '..\evil' 4
  entry '..\..\evil2' 5
  printf '\0'
  printf '\0%.0s' $(seq 20)
  printf 'goodEVILEVIL2'
} >evil.bank
mkdir -p jail/target
run extract evil.bank jail/target
[ "$rc" != 0 ] || fail "extract of ..\\evil: status 0"
grep -q "refusing entry '..\\\\evil'" err.txt || fail "extract of ..\\evil: no refusal message"
[ "$(cat jail/target/good.txt 2>/dev/null)" = good ] || fail "extract of ..\\evil: good.txt not written"
if [ -n "$(find . -name 'evil*' -newer evil.bank)" ] ||
   [ "$(find jail -type f | wc -l)" != 1 ]; then
  fail "extract of ..\\evil wrote outside the target: $(find . -name '*evil*')"
fi

# --- damaged banks ---
size=$(stat -c %s stored.bank)
head -c $((size - 100)) stored.bank >cut.bank
run list cut.bank
[ "$rc" != 0 ] || fail "list of a truncated bank: status 0"
grep -q 'cut short' err.txt || fail "list of a truncated bank: not reported: $(cat err.txt)"
run extract cut.bank out-cut
[ "$rc" != 0 ] || fail "extract of a truncated bank: status 0"
grep -q "cut short" err.txt || fail "extract of a truncated bank: not reported"

head -c 40 stored.bank >header-cut.bank
run list header-cut.bank
[ "$rc" = 1 ] || fail "list of a bank cut in its header: status $rc"
[ "$(wc -l <err.txt)" = 1 ] && grep -q '^banktool: .*damaged' err.txt ||
  fail "list of a bank cut in its header: message: $(cat err.txt)"

head -c 3000 /dev/urandom >noise.bank
run list noise.bank
[ "$rc" != 0 ] || fail "list of random bytes: status 0"
run extract noise.bank out-noise
[ "$rc" != 0 ] || fail "extract of random bytes: status 0"

run list missing.bank
[ "$rc" = 1 ] && grep -q "Cannot open file 'missing.bank'" err.txt || fail "list of a missing bank"
run
[ "$rc" = 2 ] || fail "no arguments: status $rc"
run create only-one-operand
[ "$rc" = 2 ] || fail "create without a directory: status $rc"
run create x.bank no-such-dir
[ "$rc" = 1 ] || fail "create from a missing directory: status $rc"

finish_check
