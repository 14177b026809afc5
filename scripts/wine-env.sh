# Sourced by the scripts: runs Windows programs with the 64-bit Wine loader in
# a prefix of our own. (The wrapper script would pick the 32-bit loader, which
# cannot run on this kernel.)
WINE_LOADER_BIN=$(dpkg -L wine64 2>/dev/null | grep -E '/wine64$' | head -n1)
WINE_LOADER_BIN=${WINE_LOADER_BIN:-/usr/lib/wine/wine64}
export WINELOADER=$WINE_LOADER_BIN
export WINEDEBUG=${WINEDEBUG:--all}

# wine_prefix DIR: a fresh prefix at DIR.
wine_prefix() {
  rm -rf "$1"
  mkdir -p "$1"
  WINEPREFIX="$1" "$WINE_LOADER_BIN" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$1" "$(dirname "$WINE_LOADER_BIN")/wineserver" -w >/dev/null 2>&1 || true
}

# wine_unmanaged PREFIX: Wine draws the windows' frames itself. A virtual
# display has no window manager, and Wine would wait two seconds for one
# whenever a window is hidden (every closing dialog).
wine_unmanaged() {
  WINEPREFIX="$1" "$WINE_LOADER_BIN" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    >/dev/null 2>&1 || true
}

# wine_run PREFIX PROGRAM ARGS...
wine_run() {
  local prefix=$1
  shift
  WINEPREFIX="$prefix" "$WINE_LOADER_BIN" "$@"
}
