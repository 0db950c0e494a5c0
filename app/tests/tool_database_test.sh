#!/usr/bin/env bash
# The tool database dialog, driven like a person would, on a private virtual
# display (Xvfb, 1920 x 1080) with a private data folder
# (QUARN_DESIGNER_DATA_DIR), control positions taken from the test state
# file (QUARN_TEST_STATE_FILE), once in each theme:
#  1. the fixture project opened and "Tools" > "Tool Library" clicked: the
#     dialog shows its search field, its sections collapsed, and writes no
#     library file;
#  2. "6mm" typed into the search field: the matching sections open and
#     list their rows (search_{theme}.png);
#  3. the first row selected and "Duplicate" clicked: the data folder's
#     tool_library/tools.json holds a tool whose name ends in " (copy)"
#     (duplicated_{theme}.png).
# Screenshots are left in OUT_DIR.
#
# usage: tool_database_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tool=$2
out=$3
fixtures=$4

xvfb_pid=""
app_pid=""
work=$(mktemp -d)

cleanup() {
  if [[ -n $app_pid ]]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*" >&2
  for f in "$out"/*.err; do
    [[ -s $f ]] && { echo "--- $f" >&2; cat "$f" >&2; }
  done
  exit 1
}

for cmd in Xvfb xdotool timeout python3; do
  command -v "$cmd" >/dev/null || fail "$cmd is not installed (scripts/setup installs it)"
done

rm -rf "$out"
mkdir -p "$out"

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/displayfd" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 30 number <"$work/displayfd" || fail "Xvfb did not start"
[[ $number =~ ^[0-9]+$ ]] || fail "Xvfb reported no display number"

export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
state="$work/state.json"
cp "$fixtures/Sample Part.quarn-cnc" "$work/Bracket.quarn-cnc"

# shellcheck source=state_clicks.sh
source "$(dirname "$0")/state_clicks.sh"

shot() {
  wait_frames 2
  "$tool" snapshot "$window" "$out/$1.png" >/dev/null || fail "no snapshot $1.png"
}

for theme in dark light; do
  export QUARN_DESIGNER_CONFIG_DIR="$out/$theme/config"
  export QUARN_DESIGNER_DATA_DIR="$out/$theme/data"
  mkdir -p "$QUARN_DESIGNER_CONFIG_DIR"
  printf '{"theme": "%s"}' "$theme" >"$QUARN_DESIGNER_CONFIG_DIR/settings.json"
  library="$QUARN_DESIGNER_DATA_DIR/tool_library/tools.json"
  rm -f "$state"

  QUARN_TEST_STATE_FILE=$state timeout 120 "$program" "$work/Bracket.quarn-cnc" \
    >"$out/program_$theme.out" 2>"$out/program_$theme.err" &
  app_pid=$!
  found=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quarn CNC') || fail "no window appeared"
  window=${found%%$'\n'*}
  wait_for_state '"screen":"project"' || fail "the project did not open: $(cat "$state" 2>/dev/null)"
  xdotool windowsize "$window" 1400 900
  wait_frames 2

  # 1. Tools > Tool Library.
  click project_menu_Tools
  click "project_menu_item_Tool Library"
  wait_for_state '"tool_db_search":\{' || fail "the tool database did not open: $(cat "$state")"
  # Sections start collapsed: no row is listed before a search.
  grep -qF '"tool_db_row_0":' "$state" && fail "a row shows in a collapsed section: $(cat "$state")"
  [[ -e $library ]] && fail "opening the library wrote $library"

  # 2. "6mm" into the search field.
  click tool_db_search
  xdotool type --window "$window" --delay 60 "6mm"
  wait_frames 3
  # The search opens the sections that hold a match.
  wait_for_state '"tool_db_row_0":\{' || fail "no tool rows after the search: $(cat "$state")"
  shot "search_$theme"

  # 3. The first row, then Duplicate.
  click tool_db_row_0
  click tool_db_duplicate
  timeout 30 bash -c 'until [[ -s $1 ]] && grep -qE "\"name\": \"[^\"]* \(copy\)\"" "$1"; do sleep 0.1; done' _ "$library" ||
    fail "tools.json has no copy: $(head -c 400 "$library" 2>/dev/null)"
  shot "duplicated_$theme"

  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
done

echo "tool database: opened from the menu, searched and a tool duplicated into tools.json in both themes"
