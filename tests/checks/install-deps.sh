#!/usr/bin/env bash
# scripts/install-deps.sh against a package manager that holds its lock for
# a while, holds it for good, or installs nothing; and the main and test
# scripts stopping when it fails. apt-get and dpkg-query are stand-ins on
# PATH: nothing is installed.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
check_name=install-deps
. "$root/tests/checks/common.bash"

mkdir fake
# apt-get: "update" fails with a held lock while the file "held" counts
# down (or says "forever"); "install" marks the packages installed unless
# the file "broken" exists.
cat >fake/apt-get <<'FAKE'
#!/usr/bin/env bash
state=$FAKE_STATE
echo "apt-get $*" >>"$state/calls"
if [[ " $* " == *" update "* ]]; then
  held=$(cat "$state/held" 2>/dev/null || echo 0)
  if [ "$held" = forever ] || [ "$held" -gt 0 ]; then
    [ "$held" = forever ] || echo $((held - 1)) >"$state/held"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    exit 100
  fi
  exit 0
fi
[ -e "$state/broken" ] || touch "$state/installed"
exit 0
FAKE
cat >fake/dpkg-query <<'FAKE'
#!/usr/bin/env bash
[ -e "$FAKE_STATE/installed" ] && printf 'install ok installed' && exit 0
exit 1
FAKE
chmod +x fake/apt-get fake/dpkg-query

# deps STATE-SETUP: runs install-deps.sh with a fresh state; status in rc,
# output in out.txt.
deps() {
  rm -rf state && mkdir state
  eval "$1"
  FAKE_STATE=$work/state PATH="$work/fake:$PATH" INSTALL_DEPS_RETRY_PAUSE=0 \
    INSTALL_DEPS_LOCK_WAIT=${2:-30} bash "$root/scripts/install-deps.sh" >out.txt 2>&1
  rc=$?
}

deps 'echo 2 >state/held'
[ "$rc" = 0 ] || fail "a lock held for two tries: status $rc: $(cat out.txt)"
[ "$(grep -c 'waiting' out.txt)" = 2 ] || fail "a lock held for two tries: $(cat out.txt)"
grep -q 'apt-get .*install' state/calls || fail "a lock held for two tries: nothing installed"

deps 'echo forever >state/held' 3
[ "$rc" != 0 ] || fail "a lock held for good: status 0"
grep -q 'install-deps: FAILED: apt-get' out.txt || fail "a lock held for good: $(tail -n 3 out.txt)"
grep -q 'apt-get .*install' state/calls && fail "a lock held for good: install tried after a failed update"

deps 'touch state/broken'
[ "$rc" != 0 ] || fail "packages not installed: status 0"
grep -q 'still not installed: build-essential' out.txt || fail "packages not installed: $(tail -n 3 out.txt)"

deps 'touch state/installed'
[ "$rc" = 0 ] && [ ! -e state/calls ] || fail "everything there: status $rc, calls $(cat state/calls 2>/dev/null)"

# The scripts that call it stop at once.
for script in main.sh test.sh; do
  rm -rf state && mkdir state && echo forever >state/held
  FAKE_STATE=$work/state PATH="$work/fake:$PATH" INSTALL_DEPS_RETRY_PAUSE=0 INSTALL_DEPS_LOCK_WAIT=0 \
    timeout 60 bash "$root/scripts/$script" >out.txt 2>&1
  rc=$?
  [ "$rc" = 1 ] && tail -n 1 out.txt | grep -q 'could not be installed' ||
    fail "$script after a failed install: status $rc: $(tail -n 2 out.txt)"
  grep -q '^== build' out.txt && fail "$script went on to build"
done

finish_check
