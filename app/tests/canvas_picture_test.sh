#!/usr/bin/env bash
# The canvas keeps a picture of its scene and draws it again only when what
# it shows changed. Driven like a person would on a private virtual display
# (Xvfb), the canvas of four rectangles is photographed at rest and after
# each change; each change must show on the canvas, and undoing it must
# give the resting canvas back pixel for pixel (a picture left over from
# before a change would show the old scene instead):
#  1. frames with nothing changed show the same canvas;
#  2. a click on A selects it (its highlight shows); a click on empty
#     material clears it;
#  3. a middle drag pans the view; a drag back returns it;
#  4. a wheel step zooms in; F fits the view again;
#  5. Delete removes the selected A; Ctrl+Z brings it back.
# Screenshots are left in OUT_DIR.
#
# usage: canvas_picture_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Four Rectangles.quarn-cnc" "$work/Four Rectangles.quarn-cnc"

zoom_is() {
  local got
  got=$(state_value canvas zoom 2>/dev/null) && python3 -c "import sys; sys.exit(0 if abs($got - $1) < 1e-3 else 1)"
}

# A screenshot NAME of the canvas with the pointer off it, a few frames on.
canvas_shot() {
  hover 5 5
  wait_frames 3
  snapshot "$1"
}

# How many canvas pixels differ between screenshots A and B.
canvas_changed() {
  pixels_changed "$out/$1.png" "$out/$2.png" $canvas_box
}
expect_same() {
  local n
  n=$(canvas_changed "$1" "$2") || fail "the screenshots $1 and $2 could not be read"
  ((n == 0)) || fail "$3: $n canvas pixels differ between $1.png and $2.png"
}
expect_changed() {
  local n
  n=$(canvas_changed "$1" "$2") || fail "the screenshots $1 and $2 could not be read"
  ((n > 0)) || fail "$3: the canvas of $2.png is that of $1.png"
}

open_project canvas_picture "$work/Four Rectangles.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
expect_shape_count 4 "opened"
canvas_box=$(box_of project_canvas) || fail "no canvas rectangle"

# 1. At rest.
canvas_shot rest
canvas_shot rest_again
expect_same rest rest_again "frames with nothing changed"

# 2. Selection on and off.
hover_world -120 0
press_button
expect_selected 0 "a click on A's left edge"
canvas_shot selected
expect_changed rest selected "A selected"
hover_world -70 60
press_button
retry_for 10 nothing_selected || fail "a click on empty material left '$(selected)' selected"
canvas_shot deselected
expect_same rest deselected "the selection cleared"

# 3. A middle drag of 100 px to the left and back.
at=$(world_to_window -70 60) || fail "no canvas mapping"
read -r px py <<<"$at"
hover "$px" "$py"
xdotool mousedown --window "$window" 2
wait_frames 1
hover $((px - 100)) "$py"
xdotool mouseup --window "$window" 2
wait_frames 2
canvas_shot panned
expect_changed rest panned "the middle drag"
hover $((px - 100)) "$py"
xdotool mousedown --window "$window" 2
wait_frames 1
hover "$px" "$py"
xdotool mouseup --window "$window" 2
wait_frames 2
canvas_shot panned_back
expect_same rest panned_back "the middle drag back"

# 4. A wheel step in, then F.
hover "$px" "$py"
xdotool click --window "$window" 4
retry_for 10 zoom_is 1.1 || fail "the wheel step: zoom $(state_value canvas zoom)"
canvas_shot zoomed
expect_changed rest zoomed "the wheel step"
hover "$px" "$py"
press_key f
retry_for 10 zoom_is 1 || fail "F: zoom $(state_value canvas zoom)"
canvas_shot fitted
expect_same rest fitted "F after the wheel step"

# 5. Delete and undo.
hover_world -120 0
press_button
expect_selected 0 "a click on A's left edge before Delete"
press_key Delete
expect_shape_count 3 "Delete"
canvas_shot deleted
expect_changed selected deleted "A deleted"
expect_changed rest deleted "A deleted"
control_key z
expect_shape_count 4 "Ctrl+Z"
hover_world -70 60
press_button
retry_for 10 nothing_selected || fail "a click on empty material after Ctrl+Z left '$(selected)' selected"
canvas_shot restored
expect_same rest restored "Ctrl+Z after Delete"

echo "canvas picture test passed: selection, pan, zoom and an edit each showed on the canvas, and undoing each gave the resting canvas back pixel for pixel; screenshots in $out"
