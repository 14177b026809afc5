# Sourced by the scripts: runs Windows programs with the 64-bit Wine loader in
# a prefix of our own. (The wrapper script would pick the 32-bit loader, which
# cannot run on this kernel.)
WINE_LOADER_BIN=$(dpkg -L wine64 2>/dev/null | grep -E '/wine64$' | head -n1 || true)
WINE_LOADER_BIN=${WINE_LOADER_BIN:-/usr/lib/wine/wine64}
export WINELOADER=$WINE_LOADER_BIN
export WINEDEBUG=${WINEDEBUG:--all}

# Wine links a prefix's Desktop and Documents to folders of $HOME and mirrors
# shortcuts as launchers and menus under the XDG folders; native installs put
# their registry store and launchers there too. Everything run after this
# gets a home of its own inside build/, set once for the whole run (a caller
# may narrow XDG_DATA_HOME or XDG_DESKTOP_DIR further, and sourcing this again
# keeps that), and Wine's menu and desktop integration is off.
if [ -z "${GS_PRIVATE_HOME:-}" ]; then
  # Builds started later still find the user's compiler cache.
  if [ -z "${CCACHE_DIR:-}" ] && command -v ccache >/dev/null; then
    CCACHE_DIR=$(ccache -k cache_dir 2>/dev/null) && export CCACHE_DIR || unset CCACHE_DIR
  fi
  GS_PRIVATE_HOME=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/home
  mkdir -p "$GS_PRIVATE_HOME"
  export GS_PRIVATE_HOME HOME=$GS_PRIVATE_HOME
  # No $HOME/Desktop: a prefix made later would link its desktop there and
  # share it with every other prefix; native launchers go beside it.
  export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache \
    XDG_STATE_HOME=$HOME/.local/state XDG_DESKTOP_DIR=$HOME/native-desktop
fi
case ";${WINEDLLOVERRIDES:-};" in
  *";winemenubuilder.exe=d;"*) ;;
  *) export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d ;;
esac

# wine_prefix DIR: a fresh prefix at DIR.
wine_prefix() {
  rm -rf "$1"
  mkdir -p "$1"
  WINEPREFIX="$1" "$WINE_LOADER_BIN" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$1" "$(dirname "$WINE_LOADER_BIN")/wineserver" -w >/dev/null 2>&1 || true
  # Wine links the user's Desktop, Documents and the like to $HOME: folders of
  # the prefix's own instead, so that no prefix shares its desktop with
  # another or with the home.
  local folder
  for folder in "$1"/drive_c/users/*/*; do
    [ -L "$folder" ] && rm -f "$folder" && mkdir "$folder"
  done
  return 0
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

# start_display [FIRST]: a virtual display (Xvfb) on the first free number
# from FIRST (default 61) on; sets DISPLAY and xvfb_pid. stop_display ends it.
xvfb_pid=
# A display this stopped is forgotten, so that later programs do not draw on
# a display that is gone.
stop_display() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  unset DISPLAY
}
start_display() {
  local n waited
  for n in $(seq "${1:-61}" 99); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for waited in $(seq 50); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      # Ours only when its lock names our server: a run started at the same
      # time may have taken the number, and its display goes when it ends.
      [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb_pid" ] &&
        { export DISPLAY=":$n"; return 0; }
      sleep 0.1
    done
    stop_display
  done
  return 1
}
