#!/usr/bin/env bash
# The Windows installer and uninstaller as the loader sees them: their import tables name
# only libraries the system always takes from its own folder (a library of
# the same name left beside a downloaded installer is never loaded), the
# common controls come through the manifest's side-by-side binding, and the
# executables are relocatable, no-execute, high-entropy on 64-bit and carry
# stack canaries. The shipping installers (Windows and native) carry no test
# hook: the crash points that the kill tests arm from the environment exist
# only in "setup-testhooks". Uses build/native, build/win64 and build/win32;
# builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
check_name=hardening
. "$root/tests/checks/common.bash"

# The system's known libraries (loaded from the system folder whatever the
# search order) that an installer may import.
known='^(advapi32|comdlg32|gdi32|kernel32|msvcrt|ole32|oleaut32|rpcrt4|shell32|shlwapi|user32|ws2_32|crypt32|imm32|setupapi|psapi|normaliz|wldap32)\.dll$'

checked=0
for triple_build in x86_64-w64-mingw32:win64 i686-w64-mingw32:win32; do
  triple=${triple_build%%:*}
  build=${triple_build#*:}
  for program in setup uninstall; do
    exe=$root/build/$build/src/App/$program.exe
    [ -f "$exe" ] || { fail "$exe is missing (build the $build preset first)"; continue; }
    checked=$((checked + 1))
    headers=$("$triple-objdump" -p "$exe")
    imports=$(printf '%s\n' "$headers" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
    [ -n "$imports" ] || fail "$build $program: no import table read"
    for dll in $imports; do
      if [ "$dll" = comctl32.dll ]; then
        # Bound to the system's side-by-side copy by the embedded manifest.
        grep -aq 'Microsoft.Windows.Common-Controls' "$exe" ||
          fail "$build $program: imports comctl32.dll without the manifest that binds it"
        continue
      fi
      [[ $dll =~ $known ]] || fail "$build $program: imports $dll, which the system may look for beside the installer"
      # Bound at start-up: only what every run needs. The window libraries
      # are bound at their first call (an unattended run under Wine would
      # otherwise carry megabytes of them from its first instant).
      [[ $dll =~ ^(kernel32|advapi32|msvcrt)\.dll$ ]] ||
        fail "$build $program: binds $dll at start-up instead of at its first call"
  done
  # The compiler runtime's canary set-up asks the cryptography provider,
  # which loads crypt32 and the window libraries into every run; the
  # project's own (Platform/Win32/StackGuard.cpp) takes the system's random
  # source instead.
  printf '%s\n' "$headers" | grep -q 'CryptAcquireContext' &&
    fail "$build $program: imports CryptAcquireContext (the runtime's canary set-up is linked)"
  characteristics=$(printf '%s\n' "$headers" | sed -n 's/^DllCharacteristics\s*//p')
  flags=$((16#${characteristics:-0}))
  (( flags & 0x40 )) || fail "$build $program: not relocatable (DYNAMIC_BASE missing; $characteristics)"
  (( flags & 0x100 )) || fail "$build $program: data is executable (NX_COMPAT missing; $characteristics)"
  if [ "$build" = win64 ]; then
    (( flags & 0x20 )) || fail "$build $program: low-entropy addresses (HIGH_ENTROPY_VA missing; $characteristics)"
  fi
  # The shipped programs are stripped: their symbols lie in the debug
  # information beside them.
  symbols=$exe
  [ -f "$exe.debug" ] && symbols=$exe.debug
  "$triple-nm" "$symbols" 2>/dev/null | grep -q '__stack_chk_fail' ||
    fail "$build $program: no stack canaries (__stack_chk_fail not linked)"
  "$triple-nm" "$symbols" 2>/dev/null | grep -q '__memcpy_chk' ||
    fail "$build $program: no checked memory calls (__memcpy_chk not linked)"
  done
done
# A variable of the environment must never be able to stop or hold a
# shipping installer half-way through an installation.
test_variables=(GS_TEST_CRASH_AT GS_TEST_TERM_AT GS_TEST_HOLD_AT GS_TEST_HOLD_RELEASE)
for exe in "$root/build/win64/src/App/setup.exe" "$root/build/win32/src/App/setup.exe" "$root/build/native/src/App/setup"; do
  [ -f "$exe" ] || { fail "$exe is missing"; continue; }
  for variable in "${test_variables[@]}"; do
    grep -aq "$variable" "$exe" && fail "$exe reads $variable, a hook of the test builds"
  done
done
for exe in "$root/build/win64/src/App/setup-testhooks.exe" "$root/build/native/src/App/setup-testhooks"; do
  [ -f "$exe" ] || { fail "$exe is missing"; continue; }
  for variable in "${test_variables[@]}"; do
    grep -aq "$variable" "$exe" || fail "$exe: the test build does not read $variable (the check above proves nothing)"
  done
done
echo "hardening: $checked programs read"
finish_check
