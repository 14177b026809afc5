# Sourced by the scripts, before scripts/wine-env.sh gives them a home of
# their own: lists the invoking user's desktop and menu folders, so that a
# run can show it left nothing there.
#   user_folders_list >FILE            (before the run's work)
#   user_folders_compare FILE          (after; prints what is new or changed,
#                                       false when anything is)
# Reads the user's folders from HOME and the XDG variables as they are when
# this file is sourced.
gs_user_data=${XDG_DATA_HOME:-$HOME/.local/share}
gs_user_config=${XDG_CONFIG_HOME:-$HOME/.config}
# The folders where launchers, menus and the native registry store land:
# every entry with its size and time, so a rewritten file shows too.
gs_user_watched=("$HOME/Desktop" "$gs_user_data/applications" "$gs_user_data/desktop-directories"
  "$gs_user_config/menus" "$gs_user_data/game-setup")
[ -n "${XDG_DESKTOP_DIR:-}" ] && gs_user_watched+=("$XDG_DESKTOP_DIR")

# One line per entry: "name PATH" for every name in the data and config homes
# (three levels: other programs keep changing files deeper down), "stat PATH
# SIZE MTIME" for every entry below the watched folders.
user_folders_list() {
  local dir
  for dir in "$gs_user_data" "$gs_user_config"; do
    [ -d "$dir" ] && find "$dir" -mindepth 1 -maxdepth 3 -printf 'name %p\n'
  done
  for dir in "${gs_user_watched[@]}"; do
    [ -d "$dir" ] && find "$dir" -mindepth 1 -printf 'name %p\n' -printf 'stat %p %s %T@\n'
  done
  # A watched folder the run made: its name alone.
  for dir in "${gs_user_watched[@]}"; do
    [ -e "$dir" ] && printf 'name %s\n' "$dir"
  done
  return 0
}

user_folders_compare() {
  local before=$1 now changed
  now=$(user_folders_list | sort -u)
  changed=$(comm -13 <(sort -u "$before") <(printf '%s\n' "$now") | sed -E 's/^stat (.*) [0-9]+ [0-9.]+$/changed \1/; s/^name /new /' |
    sort -u)
  # A new entry is shown once, as new.
  changed=$(printf '%s\n' "$changed" | awk '$1 == "new" { new[substr($0, 5)] = 1 } { lines[NR] = $0 }
    END { for (i = 1; i <= NR; i++) { l = lines[i]; if (l == "" || (l ~ /^changed / && (substr(l, 9) in new))) continue; print l } }')
  [ -z "$changed" ] && return 0
  printf '%s\n' "$changed"
  return 1
}
