#!/usr/bin/env bash
# The project screen's frame, driven like a person would, on a private
# virtual display (Xvfb, 1920 x 1080), with the control positions and the
# frame's facts taken from the test state file (QUARN_TEST_STATE_FILE):
#  1. the fixture project opened from the command line, the window 1400
#     wide: both side panels open (project_1400.png);
#  2. the window 800 wide: both closed (project_800.png);
#  3. 1400 wide again: both open; a click on the left panel's collapse
#     button closes the left one (project_left_closed.png);
#  4. a click on the "Simulate" tab makes it the central tab
#     (project_simulate.png).
# Screenshots are left in OUT_DIR.
#
# usage: project_screen_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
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
mkdir -p "$out/config"
printf '{"theme": "dark"}' >"$out/config/settings.json"
cp "$fixtures/Sample Part.quarn-cnc" "$work/Bracket.quarn-cnc"

# shellcheck source=state_clicks.sh
source "$(dirname "$0")/state_clicks.sh"

shot() {
  wait_frames 1
  "$tool" snapshot "$window" "$out/$1.png" >/dev/null || fail "no snapshot $1.png"
}

# The "project" object of the state file as "TAB LEFT RIGHT", e.g. "0 true false".
project_facts() {
  python3 - "$state" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    p = json.load(f).get("project")
if p is None:
    sys.exit(1)
print(p["central_tab"], str(p["left_panel_open"]).lower(), str(p["right_panel_open"]).lower())
PY
}

# Waits up to 30 s for the project facts to read $1.
wait_for_facts() {
  local i
  for ((i = 0; i < 300; i++)); do
    [[ $(project_facts 2>/dev/null) == "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}

# The width of a named control, as a whole number.
width_of() {
  python3 - "$state" "$1" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    r = json.load(f)["controls"].get(sys.argv[2])
if r is None:
    sys.exit(1)
print(round(r["width"]))
PY
}

# Resizes the window and lets the program draw at the new size.
resize() {
  xdotool windowsize "$window" "$1" "$2"
  xdotool mousemove --window "$window" 5 5
  wait_frames 2
  xdotool mousemove --window "$window" 6 6
  wait_frames 2
}

QUARN_TEST_STATE_FILE=$state timeout 120 "$program" "$work/Bracket.quarn-cnc" >"$out/project.out" 2>"$out/project.err" &
app_pid=$!
found=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quarn CNC') || fail "no window appeared"
window=${found%%$'\n'*}
wait_for_state '"screen":"project"' || fail "the project did not open: $(cat "$state" 2>/dev/null)"
grep -qF '"title":"Quarn CNC — Bracket"' "$state" || fail "unexpected title: $(cat "$state")"

# 1. Wide: both panels open.
resize 1400 800
wait_for_facts "0 true true" || fail "1400 wide: $(project_facts) (tab left right)"
wait_for_state '"right_panel":\{' || fail "1400 wide: no open right panel in $(cat "$state")"
grep -qF '"left_panel":{' "$state" || fail "1400 wide: no open left panel in $(cat "$state")"
# 0.22 x 1400 = 308 on the right; the horizontal toolbar's 204 on the left.
[[ $(width_of right_panel) == 324 && $(width_of left_panel) == 220 ]] ||
  fail "1400 wide: panels $(width_of left_panel) and $(width_of right_panel) wide, not 220 and 324"
shot project_1400

# 2. Narrow: both closed.
resize 800 800
wait_for_facts "0 false false" || fail "800 wide: $(project_facts) (tab left right)"
wait_for_state '"right_panel_collapsed":\{' || fail "800 wide: no collapsed right panel in $(cat "$state")"
grep -qF '"left_panel_collapsed":{' "$state" || fail "800 wide: no collapsed left panel in $(cat "$state")"
[[ $(width_of right_panel_collapsed) == 48 && $(width_of left_panel_collapsed) == 48 ]] ||
  fail "800 wide: collapsed panels $(width_of left_panel_collapsed) and $(width_of right_panel_collapsed) wide, not 48"
shot project_800

# 3. Wide again: both open; the left one closed by its button.
resize 1400 800
wait_for_facts "0 true true" || fail "1400 wide again: $(project_facts) (tab left right)"
wait_for_state '"left_panel":\{' || fail "1400 wide again: no open left panel in $(cat "$state")"
click project_left_panel_toggle
wait_for_facts "0 false true" || fail "after the left toggle: $(project_facts) (tab left right)"
shot project_left_closed

# 4. The Simulate tab.
click project_tab_Simulate
wait_for_facts "1 false true" || fail "after the Simulate tab: $(project_facts) (tab left right)"
shot project_simulate

echo "project screen: 4 steps passed"
