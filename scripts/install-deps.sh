#!/usr/bin/env bash
# Installs what the build and the tests need, once: Debian 12, run as root.
set -euo pipefail
packages=(
  build-essential cmake python3 git
  googletest libgtest-dev libbenchmark-dev zlib1g-dev nlohmann-json3-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
  wine wine64 xvfb xdotool imagemagick icoutils
  clang libclang-rt-14-dev time
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
