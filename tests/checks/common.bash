# Shared by the checks in this folder (sourced, not run: the test command runs
# only *.sh). Set check_name first. Gives a fresh working directory (the
# current directory, removed at exit), fail, and finish_check.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Every program run by a check has a home of its own (scripts/wine-env.sh);
# native installs keep their registry store and launchers in XDG folders of
# the check's own, never the user's.
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
export XDG_DATA_HOME=$work/xdg-data XDG_DESKTOP_DIR=$work/xdg-desktop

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
