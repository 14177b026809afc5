#!/usr/bin/env bash
# Every C++ source of the repository is laid out as .clang-format says, so
# that a change shows only what it changes. Builds nothing.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
check_name=format
. "$root/tests/checks/common.bash"

command -v clang-format >/dev/null || { fail "clang-format is missing (scripts/install-deps.sh installs it)"; finish_check; }
checked=0
while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  if ! clang-format --style=file --dry-run -Werror "$root/$file" >/dev/null 2>&1; then
    fail "$file is not laid out as .clang-format says (clang-format -i $file)"
  fi
done < <(git -C "$root" ls-files -z '*.cpp' '*.h')
[ "$checked" -gt 0 ] || fail "no source file found"
echo "format: $checked files looked at"
finish_check
