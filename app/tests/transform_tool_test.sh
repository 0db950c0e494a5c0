#!/usr/bin/env bash
# The transform tool of the real program on a private virtual display
# (Xvfb), read through the test state file. The project holds four 40 x 30
# mm rectangles; A is at (-100, 0).
#  1. A is selected and the tool switched on from the toolbar; the Right
#     handle, listed as "project_transform_handle_Right", is dragged 50
#     pixels to the right: A grows by 50 px / scale; Ctrl+Z restores it;
#  2. a Shift drag on the rotate ring beside the top-right handle, a quarter of
#     a circle about A's centre, turns A by a quarter turn (its box becomes
#     30 x 40); a screenshot shows the box on the turned shape
#     (turned.png); Ctrl+Z restores it;
#  3. Escape halfway through another Right-handle drag switches the tool
#     off, and A is back as it was at the press.
#
# usage: transform_tool_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Four Rectangles.quarn-cnc" "$work/Four Rectangles.quarn-cnc"

window_point() {
  python3 - "$state" "$1" "$2" <<'PY'
import json, sys
canvas = json.load(open(sys.argv[1]))["canvas"]
x = canvas["origin_x"] + float(sys.argv[2]) * canvas["scale"]
y = canvas["origin_y"] - float(sys.argv[3]) * canvas["scale"]
print(int(round(x)), int(round(y)))
PY
}
picked_size() {
  python3 - "$state" <<'PY'
import json, sys
p = json.load(open(sys.argv[1])).get("picked")
if p is None:
    sys.exit(1)
print(round(p["max_x"] - p["min_x"]), round(p["max_y"] - p["min_y"]))
PY
}
picked_size_is() { [[ $(picked_size 2>/dev/null) == "$1" ]]; }
undo() {
  xdotool keydown ctrl
  wait_frames 2
  xdotool key z
  wait_frames 2
  xdotool keyup ctrl
  wait_frames 2
}

# Drags with the left button from window point X1 Y1 along the points
# that follow (pairs), each seen by a frame, with the key MOD held if set.
drag_through() {
  local mod=$1
  shift
  hover "$1" "$2"
  [[ -n $mod ]] && { xdotool keydown "$mod"; wait_frames 2; }
  xdotool mousedown --window "$window" 1
  wait_frames 2
  shift 2
  while (( $# >= 2 )); do
    hover "$1" "$2"
    shift 2
  done
  xdotool mouseup --window "$window" 1
  wait_frames 2
  [[ -n $mod ]] && { xdotool keyup "$mod"; wait_frames 2; }
}

open_project transform_tool "$work/Four Rectangles.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
wait_for_value 4 shape_count || fail "the project did not open with four shapes: $(cat "$state")"

for attempt in 1 2 3; do
  read -r x y <<<"$(window_point -120 0)"
  click_at "$x" "$y"
  wait_for_value 0 canvas_selected_indices && break
done
state_value_is 0 canvas_selected_indices || fail "a click on A's left edge did not select it: $(cat "$state")"
picked_size_is "40 30" || fail "A measures '$(picked_size)', not 40 30"

for attempt in 1 2 3; do
  click project_tool_Transform
  wait_for_state '"project_transform_handle_Right":\{' && break
done
read -r hx hy <<<"$(centre_of project_transform_handle_Right)" || fail "no Right handle in $(cat "$state")"
scale=$(state_value canvas scale)
want=$(python3 -c "print(round(40 + 50 / $scale), 30)")

# 1. The Right handle dragged 50 px.
for attempt in 1 2 3; do
  drag_through "" "$hx" "$hy" $((hx + 10)) "$hy" $((hx + 25)) "$hy" $((hx + 40)) "$hy" $((hx + 50)) "$hy"
  picked_size_is "$want" && break
  # A drag a busy frame saw only in part is undone and tried again.
  picked_size_is "40 30" || { undo; retry_for 10 picked_size_is "40 30" || break; }
done
picked_size_is "$want" || { snapshot failure; fail "after the Right drag A measures '$(picked_size)', not $want"; }
undo
retry_for 10 picked_size_is "40 30" || fail "Ctrl+Z left A at '$(picked_size)'"

# 2. A quarter turn with Shift from the ring beside the top-right handle.
read -r cx cy <<<"$(window_point -100 0)"
read -r tx ty <<<"$(centre_of project_transform_handle_TopRight)" || fail "no TopRight handle"
ring=$(python3 - "$cx" "$cy" "$tx" "$ty" <<'PY'
import math, sys
cx, cy, tx, ty = map(float, sys.argv[1:])
dx, dy = tx - cx, ty - cy
r = math.hypot(dx, dy) + 12
a0 = math.atan2(-dy, dx)
pts = []
for k in range(0, 10):
    a = a0 + k * (math.pi / 2) / 9
    pts += [str(round(cx + r * math.cos(a))), str(round(cy - r * math.sin(a)))]
print(" ".join(pts))
PY
)
# shellcheck disable=SC2086
for attempt in 1 2 3; do
  drag_through shift $ring
  picked_size_is "30 40" && break
  picked_size_is "40 30" || { undo; retry_for 10 picked_size_is "40 30" || break; }
done
picked_size_is "30 40" || { snapshot failure; fail "after the quarter turn A measures '$(picked_size)', not 30 40"; }
[[ $(state_value -r picked min_x) == -115 ]] || { snapshot failure; fail "the turn moved A: its left edge is at $(state_value -r picked min_x), not -115"; }
shot turned
undo
retry_for 10 picked_size_is "40 30" || fail "Ctrl+Z after the turn left A at '$(picked_size)'"
# 3. Escape while the Right handle is still held.
read -r hx hy <<<"$(centre_of project_transform_handle_Right)" || fail "no Right handle after the undo"
halfway=$(python3 -c "print(round(40 + 40 / $scale), 30)")
for attempt in 1 2 3; do
  hover "$hx" "$hy"
  xdotool mousedown --window "$window" 1
  wait_frames 1
  hover $((hx + 20)) "$hy"
  hover $((hx + 40)) "$hy"
  retry_for 5 picked_size_is "$halfway" && break
  xdotool mouseup --window "$window" 1
  wait_frames 2
  undo
  retry_for 10 picked_size_is "40 30" || fail "a failed try left A at '$(picked_size)'"
done
picked_size_is "$halfway" || { snapshot failure; fail "halfway through the drag A measures '$(picked_size)', not $halfway"; }
press_key Escape
xdotool mouseup --window "$window" 1
wait_frames 2
wait_for_state_without '"project_transform_handle_Right"' ||
  { snapshot failure; fail "Escape left the transform tool on: $(cat "$state")"; }
for attempt in 1 2 3; do
  read -r x y <<<"$(window_point -120 0)"
  click_at "$x" "$y"
  wait_for_value 0 canvas_selected_indices && break
done
picked_size_is "40 30" || { snapshot failure; fail "after Escape mid-drag A measures '$(picked_size)', not 40 30"; }
wait_frames 2
if grep -qF '"project_transform_handle_Right"' "$state"; then
  snapshot failure
  fail "selecting A again after Escape brought the transform handles back"
fi
echo "transform tool test passed: the Right handle widened A by 50 px and Ctrl+Z undid it; a Shift ring drag gave a quarter turn in place and Ctrl+Z undid it; Escape mid-drag put A back and switched the tool off; the screenshot is in $out"
