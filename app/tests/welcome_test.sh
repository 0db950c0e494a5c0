#!/usr/bin/env bash
# The welcome and new-project screens, driven like a person would, on a
# private virtual display (Xvfb, 1920 x 1080), with the control positions
# taken from the test state file (QUARN_TEST_STATE_FILE):
#  1. dark theme, two recent projects of which one is deleted while the
#     program runs: both rows listed, a screenshot (welcome_dark.png), then a
#     click on the missing one's row leaves the welcome screen in place;
#  2. a click on the "New CNC Project" card shows the new-project screen
#     (new_project_dark.png); "Create project" opens the project screen
#     titled "Quarn CNC — Untitled";
#  3. a fresh start in the light theme (welcome_light.png,
#     new_project_light.png after the card); Cancel, and Escape, lead back
#     to the welcome screen; a click on the existing recent project opens
#     it: "Quarn CNC — Bracket";
#  4. "Light" in the appearance tabs switches the theme and writes
#     "theme": "light" into the settings.
# Screenshots are left in OUT_DIR.
#
# usage: welcome_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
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
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/displayfd" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 30 number <"$work/displayfd" || fail "Xvfb did not start"
[[ $number =~ ^[0-9]+$ ]] || fail "Xvfb reported no display number"

export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
export QUARN_DESIGNER_CONFIG_DIR="$out/config"
export QUARN_DESIGNER_DATA_DIR="$out/data"
state="$work/state.json"

# Two projects, both in the recent list (newest first: Bracket, then Gone).
mkdir -p "$work/Parts" "$out/config"
cp "$fixtures/Sample Part.quarn-cnc" "$work/Parts/Bracket.quarn-cnc"
cp "$fixtures/Sample Part.quarn-cnc" "$work/Parts/Gone.quarn-cnc"
write_recent() {
  printf '[{"path": "%s", "name": "Bracket"}, {"path": "%s", "name": "Gone"}]' \
    "$work/Parts/Bracket.quarn-cnc" "$work/Parts/Gone.quarn-cnc" >"$out/config/recent_projects.json"
}

start_program() {
  local name=$1
  shift
  rm -f "$state"
  QUARN_TEST_STATE_FILE=$state timeout 90 "$program" "$@" >"$out/$name.out" 2>"$out/$name.err" &
  app_pid=$!
  local found
  found=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quarn CNC') || fail "$name: no window appeared"
  window=${found%%$'\n'*}
  wait_for_state '"frame":[3-9]' || fail "$name: no test state"
}

stop_program() {
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
}

# shellcheck source=state_clicks.sh
source "$(dirname "$0")/state_clicks.sh"

shot() {
  wait_frames 1
  "$tool" snapshot "$window" "$out/$1.png" >/dev/null || fail "no snapshot $1.png"
}

# 1. Dark theme, one recent file gone while the program runs.
write_recent
printf '{"theme": "dark"}' >"$out/config/settings.json"
start_program dark
grep -qF '"screen":"welcome"' "$state" || fail "dark: not on the welcome screen: $(cat "$state")"
grep -qF '"welcome_recent_row_1"' "$state" || fail "dark: the second recent row is missing: $(cat "$state")"
rm "$work/Parts/Gone.quarn-cnc"
xdotool mousemove --window "$window" 5 5
shot welcome_dark
click welcome_recent_row_1
wait_frames 2
wait_for_state '"screen":"welcome"' || fail "dark: a missing file's row left the welcome screen"

# 2. The card, then Create project.
click welcome_new_cnc_project
wait_for_state '"screen":"new_project"' || fail "card: the new-project screen did not show: $(cat "$state")"
wait_for_state '"new_project_create"' || fail "card: no Create project button: $(cat "$state")"
shot new_project_dark
click new_project_create
wait_for_state '"screen":"project","title":"Quarn CNC — Untitled"' ||
  fail "create: the project screen did not show: $(cat "$state")"
stop_program

# 3. Light theme: the existing recent project opens from its row.
write_recent
printf '{"theme": "light"}' >"$out/config/settings.json"
start_program light
grep -qF '"theme":"light"' "$state" || fail "light: the theme was not light: $(cat "$state")"
shot welcome_light
click welcome_new_cnc_project
wait_for_state '"screen":"new_project"' || fail "light card: the new-project screen did not show"
wait_for_state '"new_project_cancel"' || fail "light card: no Cancel button"
shot new_project_light
click new_project_cancel
wait_for_state '"screen":"welcome"' || fail "cancel: the welcome screen did not come back"
wait_frames 1
click welcome_new_cnc_project
wait_for_state '"screen":"new_project"' || fail "light card again: the new-project screen did not show"
# The key is held across a drawn frame: a press and release that both land
# between two frames would never be seen down by the interface.
xdotool keydown --window "$window" Escape
wait_frames 1
xdotool keyup --window "$window" Escape
wait_for_state '"screen":"welcome"' || fail "escape: the welcome screen did not come back"
wait_frames 1
click welcome_recent_row_0
wait_for_state '"screen":"project","title":"Quarn CNC — Bracket"' ||
  fail "recent: the project did not open: $(cat "$state")"
stop_program

# 4. The appearance tabs.
printf '{"theme": "dark"}' >"$out/config/settings.json"
start_program tabs
click welcome_theme_Light
wait_for_state '"theme":"light"' || fail "tabs: Light was not applied: $(cat "$state")"
stop_program
grep -qE '"theme": *"light"' "$out/config/settings.json" || fail "tabs: the settings hold $(cat "$out/config/settings.json")"

echo "welcome test passed: recent rows (existing and missing), card to the new-project form, Create project, Cancel and Escape, a recent project opened, Light chosen and saved; screenshots in $out"
