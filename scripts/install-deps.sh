#!/usr/bin/env bash
# Installs what the build and the tests need, once: Debian 12, run as root.
# Another process holding the package lock (an unattended upgrade, a second
# job) is waited for, up to a bound; any failure ends this script with a
# message and a non-zero status, which stops the scripts that call it.
set -euo pipefail
packages=(
  build-essential cmake python3 git
  googletest libgtest-dev libbenchmark-dev zlib1g-dev nlohmann-json3-dev
  libdeflate-dev  # setup-pack deflates with it
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
  wine wine64 xvfb xdotool imagemagick icoutils
  clang clang-format libclang-rt-14-dev time osslsigncode openssl
  python3-pefile  # tests/checks/pe-wellformed.sh reads the packages with it
  nsis  # benchmarks only: bench/peers.sh packs the same payloads with makensis
)
# How long a held lock is waited for, in seconds.
lock_wait=${INSTALL_DEPS_LOCK_WAIT:-600}

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# apt_get ARGS...: apt-get, tried again while another process holds a lock.
apt_get() {
  local deadline=$((SECONDS + lock_wait)) log
  log=$(mktemp)
  while true; do
    if apt-get -o DPkg::Lock::Timeout=60 "$@" >"$log" 2>&1; then
      rm -f "$log"
      return 0
    fi
    if grep -qiE 'could not get lock|unable to lock|is another process using it' "$log" &&
      [ "$SECONDS" -lt "$deadline" ]; then
      echo "install-deps: the package lock is held by another process; waiting"
      sleep "${INSTALL_DEPS_RETRY_PAUSE:-10}"
      continue
    fi
    echo "install-deps: FAILED: apt-get $*" >&2
    tail -n 20 "$log" >&2
    rm -f "$log"
    return 1
  done
}

mapfile -t missing < <(missing_packages)
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
  mapfile -t still < <(missing_packages)
  if ((${#still[@]})); then
    echo "install-deps: FAILED: still not installed: ${still[*]}" >&2
    exit 1
  fi
fi
