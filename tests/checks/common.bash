# Shared by the checks in this folder (sourced, not run: the test command runs
# only *.sh). Set check_name first. Gives a fresh working directory (the
# current directory, removed at exit), fail, and finish_check.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
  echo "$check_name check FAILED: $*"
  failures=$((failures + 1))
}

# Reports the outcome and ends the check.
finish_check() {
  if [ "$failures" = 0 ]; then
    echo "$check_name check: all passed"
    exit 0
  fi
  exit 1
}
