#!/usr/bin/env bash
# The Boolean and Offset panels of the right column in the real program on a
# private virtual display (Xvfb, 1920 x 1080), driven like a person would,
# with the controls and the shape names taken from the test state file
# (QUARN_TEST_STATE_FILE); the project holds two overlapping rectangles:
#  1. Control+A selects both, the toolbar's Boolean button opens the panel
#     (boolean_panel.png); Union and Apply leave one shape,
#     "Merged vectors 1" (boolean_applied.png);
#  2. the toolbar's Offset button opens the Offset panel for it; "abc" as
#     the amount and Apply add no shape and keep the panel open
#     (offset_letters.png).
# Screenshots are left in OUT_DIR.
#
# usage: geometry_panels_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# The shared steps (waiting for frames, reading controls, clicking); this
# script starts its own display and program.
# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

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
export QUARN_DESIGNER_CONFIG_DIR="$out/config"
export QUARN_DESIGNER_DATA_DIR="$out/data"
state="$work/state.json"
mkdir -p "$out/config"
printf '{"theme": "dark"}' >"$out/config/settings.json"
cp "$fixtures/Two Rectangles.quarn-cnc" "$work/Two Rectangles.quarn-cnc"


shot() {
  wait_frames 1
  "$tool" snapshot "$window" "$out/$1.png" >/dev/null || fail "no snapshot $1.png"
}

# The shape names as the state has them, joined by "|".
shapes() {
  python3 - "$state" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    print("|".join(json.load(f).get("shapes", [])))
PY
}

wait_for_shapes() {
  local i
  for ((i = 0; i < 300; i++)); do
    [[ $(shapes 2>/dev/null) == "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}

right_column() {
  python3 - "$state" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    print(json.load(f).get("project", {}).get("right_column", ""))
PY
}

# Control+A with the pointer over the canvas. The modifier goes through the
# X test extension: keys sent to one window cannot be held.
select_all() {
  xdotool mousemove --window "$window" 700 450
  wait_frames 1
  xdotool keydown ctrl
  wait_frames 1
  xdotool key a
  wait_frames 1
  xdotool keyup ctrl
  wait_frames 2
}

QUARN_TEST_STATE_FILE=$state timeout 180 "$program" "$work/Two Rectangles.quarn-cnc" \
  >"$out/geometry_panels.out" 2>"$out/geometry_panels.err" &
app_pid=$!
found=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Quarn CNC') || fail "no window appeared"
window=${found%%$'\n'*}
wait_for_state '"screen":"project"' || fail "the project did not open: $(cat "$state" 2>/dev/null)"
xdotool windowsize "$window" 1400 900
xdotool mousemove --window "$window" 700 5
wait_frames 2
xdotool mousemove --window "$window" 701 6
wait_frames 2
wait_for_state '"project_tool_Boolean":\{' || fail "no Boolean button in $(cat "$state")"
wait_for_shapes "Left|Right" || fail "the fixture's rectangles are not listed: $(shapes)"

# 1. Both selected, Boolean from the toolbar, Union, Apply.
select_all
click project_tool_Boolean
wait_for_state '"boolean_apply":\{' || fail "the Boolean panel did not open: $(cat "$state")"
[[ $(right_column) == edit ]] || fail "with the Boolean panel the right column shows '$(right_column)'"
click boolean_op_0
shot boolean_panel
click boolean_apply
wait_for_shapes "Merged vectors 1" || fail "after Union and Apply the shapes are '$(shapes)'"
wait_for_state_without '"boolean_apply":{' || fail "the Boolean panel stayed open"
shot boolean_applied

# 2. Offset with letters for the amount.
select_all
click project_tool_Offset
wait_for_state '"offset_apply":\{' || fail "the Offset panel did not open: $(cat "$state")"
click offset_amount
# The old text removed key by key: a select-all can land between frames.
xdotool key --window "$window" End
wait_frames 1
for _ in 1 2 3 4 5 6 7 8; do
  xdotool key --window "$window" BackSpace
  wait_frames 1
done
xdotool type --window "$window" --delay 60 "abc"
wait_frames 3
click offset_apply
wait_frames 3
[[ $(shapes) == "Merged vectors 1" ]] || fail "Offset with 'abc' left the shapes '$(shapes)'"
grep -qF '"offset_apply":{' "$state" || fail "the Offset panel closed after a failed Apply"
shot offset_letters

echo "geometry panels: 2 steps passed"
