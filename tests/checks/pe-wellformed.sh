#!/usr/bin/env bash
# The shipped programs and the packages setup-pack writes, as an independent
# PE reader (Debian's python3-pefile) sees them: no warning, a header
# checksum that is the one computed over the whole file (volumes, trailer
# and signature included), no resource section left behind unused and no
# debug sections; the stubs' debug information lies beside them instead,
# named by their debug link. Packages: the example product with the 64-bit
# and with the 32-bit stubs, a spanned one (several embedded volumes), one
# with volume files beside it, and a signed one. Uses build/native,
# build/win64 and build/win32; builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
check_name=pe-wellformed
. "$root/tests/checks/common.bash"
pack=$(readlink -f "${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}")
# pefile is installed for the system's python, whatever python comes first.
python=/usr/bin/python3
"$python" -c 'import pefile' 2>/dev/null || { fail "python3-pefile is not installed (scripts/install-deps.sh)"; finish_check; }
[ -x "$pack" ] || { fail "$pack is missing (build the native preset first)"; finish_check; }

stubs=()
for build in win64 win32; do
  for program in setup uninstall; do
    exe=$root/build/$build/src/App/$program.exe
    [ -f "$exe" ] || { fail "$exe is missing (build the $build preset first)"; continue; }
    stubs+=("$exe")
    # The debug information beside the program, which names it.
    triple=$([ "$build" = win64 ] && echo x86_64-w64-mingw32 || echo i686-w64-mingw32)
    "$triple-objdump" -h "$exe" | grep -q ' \.gnu_debuglink ' ||
      fail "$build $program: no debug link"
    "$triple-objdump" -h "$exe.debug" 2>/dev/null | grep -q ' \.debug_info ' ||
      fail "$build $program: no debug information in $program.exe.debug beside it"
  done
done

crlf() { printf '%s\r\n' "$@"; }
# The example as scripts/main.sh packs it, with empty stand-ins for the
# outside components (only the packages' form is looked at here).
mkdir -p example/support example/directx
cp -r "$root/examples/payload" example/payload
cp -r "$root/examples/support/." example/support/
printf 'MZ stand-in\n' >example/payload/GameuxInstallHelper.dll
printf 'MZ stand-in\n' >example/support/OpenALwEAX.exe
printf 'MZ stand-in\n' >example/directx/dsetup.dll
sed 's/^L:[0-9]*\r$/L:auto\r/' "$root/examples/setup.dat" >example/setup.dat
pack_example() { # BUILD OUT [options...]
  local build=$1 out=$2
  shift 2
  mkdir -p "$(dirname "$out")"
  "$pack" build --quiet --stub "$root/build/$build/src/App/setup.exe" \
    --uninstaller "$root/build/$build/src/App/uninstall.exe" --script example/setup.dat \
    --strings "$root/examples/setup.csv" --payload example/payload --support example/support \
    --directx example/directx --gzip 'Levels/*' 'Data/*' --lzss '*.txt' -o "$out" "$@" \
    >"$out.log" 2>&1 || { fail "packing $out: $(tail -n 3 "$out.log")"; return 1; }
  packages+=("$out")
}
packages=()
pack_example win64 out/example-win64.exe
pack_example win32 out/example-win32.exe
pack_example win64 out/spanned.exe --volume-size 1000000
pack_example win64 out/files/setup.exe --volumes files --volume-size 1000000
if command -v osslsigncode >/dev/null &&
  openssl req -x509 -newkey rsa:2048 -nodes -subj '/CN=Test Publisher' -days 2 \
    -keyout key.pem -out cert.pem >openssl.log 2>&1; then
  pack_example win64 out/signed.exe \
    --sign "osslsigncode sign -certs $work/cert.pem -key $work/key.pem -n Signed -in %1 -out %2"
else
  fail "no signed package: osslsigncode or openssl missing (scripts/install-deps.sh)"
fi
[ -f out/files/setup01.bin ] || fail "the package with volume files has no setup01.bin"
volumes=$("$pack" inspect out/spanned.exe 2>/dev/null | sed -n 's/^volumes: \([0-9]*\) embedded$/\1/p')
[ "${volumes:-0}" -gt 1 ] || fail "the spanned package has ${volumes:-no} embedded volumes, not several"

# Prints one line per finding; nothing for a file that passes.
cat >wellformed.py <<'PY'
import sys
import pefile

def section_name(pe, raw):
    """The name, also when it is "/N": offset N in the symbols' string table."""
    name = raw.rstrip(b"\0").decode("latin-1")
    if name.startswith("/") and name[1:].isdigit():
        at = (pe.FILE_HEADER.PointerToSymbolTable + 18 * pe.FILE_HEADER.NumberOfSymbols
              + int(name[1:]))
        data = pe.__data__
        end = data.find(b"\0", at)
        if pe.FILE_HEADER.PointerToSymbolTable and 0 <= at < end:
            name = data[at:end].decode("latin-1")
    return name


for path in sys.argv[1:]:
    pe = pefile.PE(path)
    problems = list(pe.get_warnings())
    if not pe.verify_checksum():
        problems.append("header checksum 0x%x, computed 0x%x"
                        % (pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum()))
    names = [section_name(pe, s.Name) for s in pe.sections]
    problems += ["section %s" % n for n in names if n == ".rsrcold" or n.startswith(".debug")]
    rsrc = pe.OPTIONAL_HEADER.DATA_DIRECTORY[2].VirtualAddress
    if rsrc and not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        problems.append("resource directory not read")
    for p in problems:
        print("%s: %s" % (path, p))
PY
found=$("$python" wellformed.py "${stubs[@]}" "${packages[@]}" 2>&1)
[ -z "$found" ] || fail "$(printf '\n%s' "$found")"
echo "pe-wellformed: ${#stubs[@]} programs and ${#packages[@]} packages read"
finish_check
