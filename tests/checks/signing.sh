#!/usr/bin/env bash
# Signed packages: a package signed with a certificate made here (the
# signature's table lies behind the package's trailer) verifies, shows its
# signature in `setup-pack inspect`, and installs byte for byte natively and
# under wine64, in both sizes of file padding a signature needs. A signed
# package whose volume bytes were altered still fails its check and rolls
# back. Packed with `build --sign`, the placed uninstaller is signed after the
# packer wrote into it and the package carries the script's version
# information; a failing sign command stops the build. Uses build/native and
# build/win64; builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
pack=$(readlink -f "${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}")
native=$(readlink -f "${NATIVE_SETUP:-$root/build/native/src/App/setup}")
stub=$(readlink -f "${WIN64_SETUP:-$root/build/win64/src/App/setup.exe}")
uninstaller=$(dirname "$stub")/uninstall.exe
for f in "$pack" "$native" "$stub" "$uninstaller"; do
  [ -f "$f" ] || { echo "signing check: $f is missing (build the native and win64 presets first)"; exit 1; }
done
check_name=signing
. "$root/tests/checks/common.bash"
command -v osslsigncode >/dev/null || { fail "osslsigncode is not installed (scripts/install-deps.sh)"; finish_check; }
crlf() { printf '%s\r\n' "$@"; }

openssl req -x509 -newkey rsa:2048 -nodes -subj '/CN=Test Publisher' -days 2 \
  -keyout key.pem -out cert.pem >openssl.log 2>&1 || { cat openssl.log; fail "making a certificate"; finish_check; }

. "$root/scripts/wine-env.sh"
prefix=$work/wineprefix
wine_prefix "$prefix"

# Two products whose packages end at different distances from an 8-byte
# boundary, so that the signing tool pads one and not the other (or pads
# them differently).
for variant in 1 2; do
  rm -rf product pkg
  mkdir -p product/Data pkg
  printf 'MZ the game\n' >product/game.exe
  printf 'MZ the uninstaller\n' >product/UnInstall.exe
  head -c $((70000 + variant * 3)) /dev/urandom >product/Data/levels.pak
  printf 'café %s\n' "$variant" >product/Data/readme.txt
  crlf 'A:Signed' 'L:100000' 'I:N:C:\Games\Signed' 'R:Software\Signed' \
    'U:D:UnInstall.exe:Signed:Signed' 'Q:directx:no' 'Q:openAL:no' \
    'F:game.exe:game.exe' 'F:UnInstall.exe:UnInstall.exe' 'D:Data:Data' >setup.dat
  crlf 'LANGUAGE,English' 'SETUP_STR_APP_NAME,"%0 Setup"' 'SETUP_STR_RESULT_ERROR,"Setup failed"' >setup.csv
  mkdir -p support
  "$pack" build --stub "$stub" --script setup.dat --strings setup.csv --payload product --support support \
    --quiet -o unsigned.exe >pack.log 2>&1 || { cat pack.log; fail "packing variant $variant"; continue; }
  osslsigncode sign -certs cert.pem -key key.pem -n 'Signed' -in unsigned.exe -out pkg/setup.exe \
    >sign.log 2>&1 || { cat sign.log; fail "signing variant $variant"; continue; }
  osslsigncode verify -CAfile cert.pem -in pkg/setup.exe >verify.log 2>&1 ||
    fail "variant $variant: the signature does not verify: $(tail -n 3 verify.log)"

  "$pack" inspect pkg/setup.exe >inspect.txt 2>&1 || fail "variant $variant: inspect of the signed package: $(grep PROBLEM inspect.txt)"
  grep -q '^signature: [0-9]* bytes at offset' inspect.txt || fail "variant $variant: inspect shows no signature"
  "$pack" inspect unsigned.exe | grep -q '^signature: none' || fail "variant $variant: inspect sees a signature on the unsigned package"

  dest=$work/native-$variant
  (cd pkg && "$native" /S setup.exe /D="$dest" >/dev/null 2>&1) || fail "variant $variant: native install of the signed package failed"
  diff -r --exclude=UnInstall.log product "$dest" >diff.txt 2>&1 || fail "variant $variant, native: $(head -n 3 diff.txt)"

  (cd pkg && WINEPREFIX="$prefix" timeout 300 "$WINELOADER" setup.exe /S "/D=C:\\Games\\Signed$variant" >/dev/null 2>&1) ||
    fail "variant $variant: wine64 install of the signed package failed"
  diff -r --exclude=UnInstall.log product "$prefix/drive_c/Games/Signed$variant" >diff.txt 2>&1 ||
    fail "variant $variant, wine64: $(head -n 3 diff.txt)"
done

# Altered after signing: one byte in the middle of the level data. The
# signature no longer verifies, and the installer's own check refuses it.
size=$(stat -c %s unsigned.exe)
offset=$((size - 40000))
cp pkg/setup.exe altered.exe
# The level data is random: flip the byte's bits rather than write a fixed
# value it may already hold (1 run in 256).
byte=$(od -An -tu1 -j "$offset" -N1 altered.exe | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 255)))" | dd of=altered.exe bs=1 seek="$offset" conv=notrunc status=none
cmp -s pkg/setup.exe altered.exe && fail "the byte was not altered"
osslsigncode verify -CAfile cert.pem -in altered.exe >verify.log 2>&1 && fail "an altered package still verifies"
mkdir -p altered && cp altered.exe altered/setup.exe
dest=$work/native-altered
(cd altered && "$native" /S setup.exe /D="$dest" >/dev/null 2>&1)
status=$?
[ "$status" = 0 ] && fail "an altered signed package installed (status 0)"
[ -e "$dest" ] && fail "the altered package left files after the roll-back: $(find "$dest" | head -n 5)"
# Signed by the build: the uninstaller after its string table went in, then
# the package. The installed uninstaller verifies, and so does the package.
rm -rf pkg && mkdir -p pkg
sign="osslsigncode sign -certs '$work/cert.pem' -key '$work/key.pem' -n Signed -in %1 -out %2"
crlf 'Q:publisher:Kite Works' 'Q:version:2.5.1' >>setup.dat
"$pack" build --stub "$stub" --uninstaller "$uninstaller" --script setup.dat --strings setup.csv \
  --payload product --support support --sign "$sign" --version-info 'LegalCopyright=(c) Kite' \
  -o pkg/setup.exe >pack.log 2>&1 || { cat pack.log; fail "packing with --sign"; }
osslsigncode verify -CAfile cert.pem -in pkg/setup.exe >verify.log 2>&1 ||
  fail "the package signed by the build does not verify: $(tail -n 3 verify.log)"
dest=$work/native-signed-by-build
(cd pkg && "$native" /S setup.exe /D="$dest" >/dev/null 2>&1) || fail "native install of the package signed by the build failed"
osslsigncode verify -CAfile cert.pem -in "$dest/UnInstall.exe" >verify.log 2>&1 ||
  fail "the installed uninstaller is not the signed one: $(tail -n 3 verify.log)"
cmp -s "$dest/UnInstall.exe" product/UnInstall.exe && fail "the payload's uninstaller was installed, not the placed one"
"$pack" inspect pkg/setup.exe >inspect.txt 2>&1 || fail "inspect of the package signed by the build: $(grep PROBLEM inspect.txt)"
grep -qxF 'version: file 2.5.1.0, product 2.5.1.0' inspect.txt || fail "the package's version numbers: $(grep '^version' inspect.txt)"
for value in $'CompanyName\tKite Works' $'FileDescription\tSigned Setup' $'ProductName\tSigned' \
  $'FileVersion\t2.5.1' $'LegalCopyright\t(c) Kite'; do
  grep -qxF "  $value" inspect.txt || fail "the package's version information lacks \"$value\""
done

# A sign command that fails stops the build with its output; no package.
rm -rf pkg && mkdir -p pkg
"$pack" build --stub "$stub" --uninstaller "$uninstaller" --script setup.dat --strings setup.csv \
  --payload product --support support --sign 'echo no such key >&2; exit 7; %1 %2' \
  -o pkg/setup.exe >pack.log 2>&1
status=$?
[ "$status" = 0 ] && fail "a failing sign command let the build end with status 0"
grep -q 'no such key' pack.log || fail "the sign command's output was not shown: $(cat pack.log)"
[ -e pkg/setup.exe ] && fail "a failing sign command left a package"
ls -A pkg | grep -q . && fail "a failing sign command left files: $(ls -A pkg)"
ls -A | grep -q '^\.setup-pack' && fail "a failing sign command left the build's temporary folder"

WINEPREFIX="$prefix" "$(dirname "$WINELOADER")/wineserver" -k >/dev/null 2>&1
finish_check
