#!/usr/bin/env bash
# The Draw tab's canvas of a 200 x 100 mm project, driven like a person
# would, on a private virtual display (Xvfb, 1920 x 1080), with the canvas
# and its controls found through the test state file (QUARN_TEST_STATE_FILE):
#  1. the project opens at zoom 1 with no pan;
#  2. each frame with wheel input over "project_canvas" zooms one 1.1 step
#     about the pointer; Ctrl with the wheel does nothing, Shift pans
#     sideways;
#  3. a middle-button drag of 100 px moves the view by 50 px;
#  4. with the pointer over the material the bar shows its position
#     (canvas.png);
#  5. F, and a click on "project_reset_view", bring zoom 1 back.
# Screenshots are left in OUT_DIR.
#
# usage: canvas_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Canvas Plate.quarn-cnc" "$work/Plate.quarn-cnc"

# One value of the canvas's view: zoom, pan_x or pan_y.
view() { state_value canvas "$1"; }

# Whether the view value is within 1e-3 (or the given tolerance) of the
# expected number.
view_near() {
  local got
  got=$(view "$1" 2>/dev/null) &&
    python3 -c "import sys; sys.exit(0 if abs($got - ($2)) < ${3:-1e-3} else 1)"
}

# Fails unless the view value is within 1e-3 (or the given tolerance) of
# the expected number.
expect_view() {
  view "$1" >/dev/null || fail "$3: no canvas in $(cat "$state")"
  view_near "$1" "$2" "${4:-1e-3}" || fail "$3: $1 is $(view "$1"), expected $2"
}

# Waits a frame and then until the view value matches, or gives up after
# 10 s (the caller's check then reports it).
settle() {
  wait_frames 1
  retry_for 10 view_near "$1" "$2" || true
}

open_project canvas "$work/Plate.quarn-cnc"
wait_for_state '"project_canvas":\{' || fail "no canvas control: $(cat "$state")"
wait_for_state '"canvas":\{' || fail "no canvas view in the state: $(cat "$state")"

# 1. Zoom 1, no pan.
expect_view zoom 1 "open"
expect_view pan_x 0 "open"

# 2. Wheel steps 100 px right of the canvas's centre, one a frame.
at=$(centre_of project_canvas) || fail "no canvas rectangle"
cx=${at% *}
cy=${at#* }
hover $((cx + 100)) "$cy"
xdotool click --window "$window" 4
settle zoom 1.1
expect_view zoom 1.1 "one wheel step"
# The pointer is 100 px right of the centre, give or take the half pixel
# of a rounded centre: the step moves the view 10 px left.
expect_view pan_x -10 "one wheel step about the pointer" 0.06
xdotool click --window "$window" 4
settle zoom 1.21
expect_view zoom 1.21 "a second wheel step"

# Wheel steps with Control held neither zoom nor pan; with Shift held a
# step of one line (50 points) pans sideways by 25 px. The modifiers go
# through the X test extension: keys sent to one window cannot be held.
xdotool keydown ctrl
wait_frames 1
xdotool click 4
wait_frames 2
xdotool keyup ctrl
wait_frames 1
expect_view zoom 1.21 "ctrl with the wheel"
before=$(view pan_x)
xdotool keydown shift
wait_frames 1
xdotool click 4
settle pan_x "$before + 25"
xdotool keyup shift
wait_frames 1
expect_view pan_x "$before + 25" "shift with the wheel"
expect_view zoom 1.21 "shift with the wheel"

# 3. A middle drag of 100 px to the left moves the view 50 px.
before=$(view pan_x)
xdotool mousedown --window "$window" 2
wait_frames 1
xdotool mousemove --window "$window" "$cx" "$cy"
wait_frames 1
xdotool mouseup --window "$window" 2
settle pan_x "$before - 50"
expect_view pan_x "$before - 50" "middle drag"

# 4. The pointer over the material: the readout shows its position.
xdotool mousemove --window "$window" $((cx + 40)) $((cy - 20))
wait_frames 2
"$tool" snapshot "$window" "$out/canvas.png" >/dev/null || fail "no snapshot canvas.png"

# 5. F, then Reset View after another wheel step.
press_key f
settle zoom 1
expect_view zoom 1 "F"
expect_view pan_x 0 "F"
xdotool click --window "$window" 4
settle zoom 1.1
expect_view zoom 1.1 "wheel before Reset View"
click project_reset_view
settle zoom 1
expect_view zoom 1 "Reset View"
expect_view pan_x 0 "Reset View"

echo "canvas test passed: zoom 1 on opening, one 1.1 step a frame of wheel input, Ctrl and Shift with the wheel, a middle drag of 100 px panned 50 px, F and Reset View back to zoom 1; screenshot in $out"
