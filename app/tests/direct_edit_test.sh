#!/usr/bin/env bash
# Node editing on the canvas of the real program on a private virtual
# display (Xvfb, 1920 x 1080), driven like a person would and read through
# the test state file (QUARN_TEST_STATE_FILE: "shape_kinds", "undo_steps"
# and the knot handles "project_knot_<i>"). The project holds one rectangle
# "Box":
#  1. Control+A selects it and the toolbar's Node Edit button shows its four
#     corner knots;
#  2. a corner knot dragged 30 px to the right turns the rectangle into a
#     closed polyline with one undo step (node_edit_dragged.png);
#  3. Ctrl+Z gives the rectangle back (node_edit_undone.png);
#  4. the Fillet Corners panel with "2" typed: a click on the rectangle's
#     top-right corner rounds it with one undo step, the rectangle staying
#     a rectangle (fillet_corner.png shows the arc);
#  5. a second project, "Two Toolpaths" with its rectangles moved apart so
#     that nothing crosses: the trim tool deletes the left one, whose
#     profile loses its shape while the right one's is renumbered
#     (trimmed.png); one Ctrl+Z gives back both shapes and both toolpaths'
#     shape lists (trim_undone.png).
# Screenshots are left in OUT_DIR.
#
# usage: direct_edit_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/One Rectangle.quarn-cnc" "$work/One Rectangle.quarn-cnc"

kinds() { state_value shape_kinds 2>/dev/null; }
kinds_are() { [[ $(kinds) == "$1" ]]; }
undo_steps() { state_value undo_steps 2>/dev/null; }
steps_are() { [[ $(undo_steps) == "$1" ]]; }

# Drags the named knot DX pixels to the right in a few steps, each seen by
# a frame.
drag_knot() {
  local at x y step
  at=$(centre_of "$1") || return 1
  x=${at% *}
  y=${at#* }
  hover "$x" "$y"
  xdotool mousedown --window "$window" 1
  wait_frames 1
  for step in 1 2 3; do hover $((x + $2 * step / 3)) "$y"; done
  xdotool mouseup --window "$window" 1
  wait_frames 2
}

open_project direct_edit "$work/One Rectangle.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"project_tool_Node_Edit":\{' || fail "no Node Edit button in $(cat "$state")"
retry_for 30 kinds_are Square || fail "the fixture's rectangle is not listed: $(kinds)"

# 1. Select the rectangle and switch node editing on.
control_key a
click project_tool_Node_Edit
wait_for_state '"project_knot_3":\{' || fail "node editing shows no four knots: $(cat "$state")"
wait_for_state_without '"project_knot_4":\{' || fail "a rectangle shows more than four knots: $(cat "$state")"
steps_before=$(undo_steps)

# 2. Drag the top-right knot; a drag that no frame saw is tried again.
for attempt in 1 2 3; do
  drag_knot project_knot_1 30 || fail "no knot 1 in $(cat "$state")"
  retry_for 5 kinds_are Polyline && break
done
kinds_are Polyline || { snapshot failure; fail "after the drag the shape kinds are '$(kinds)'"; }
wait_for_value $((steps_before + 1)) undo_steps || fail "the drag left $(undo_steps) undo steps, not $((steps_before + 1))"
shot node_edit_dragged

# 3. Undo gives the rectangle back.
control_key z
retry_for 30 kinds_are Square || { snapshot failure; fail "after Ctrl+Z the shape kinds are '$(kinds)'"; }
wait_for_state '"project_knot_3":\{' || fail "the rectangle's knots did not come back: $(cat "$state")"
shot node_edit_undone

# 4. Fillet the top-right corner (5, 15) by clicking it with "2" typed.
click project_tool_Fillet
wait_for_state '"fillet_radius":\{' || fail "the Fillet panel did not open: $(cat "$state")"
click fillet_radius
# The old text removed key by key: a select-all can land between frames.
xdotool key --window "$window" End
wait_frames 1
for _ in 1 2 3 4 5 6; do
  xdotool key --window "$window" BackSpace
  wait_frames 1
done
type_text "2" 60
steps_before=$(undo_steps)
corner=$(world_to_window 5 15) || fail "no canvas mapping in $(cat "$state")"
for attempt in 1 2 3; do
  hover ${corner}
  hover ${corner}
  press_button
  retry_for 5 steps_are $((steps_before + 1)) && break
done
[[ $(undo_steps) == $((steps_before + 1)) ]] || { snapshot failure; fail "the corner click left $(undo_steps) undo steps"; }
kinds_are Square || fail "the filleted rectangle became '$(kinds)'"
xdotool mousemove --window "$window" 700 700
shot fillet_corner

# 5. Trim a rectangle that a profile cuts, and undo.
stop_program
python3 - "$fixtures/Two Toolpaths.quarn-cnc" "$work/Apart.quarn-cnc" <<'PY'
import json, sys
project = json.load(open(sys.argv[1]))
project["drawing"]["shapes"][1]["geometry"]["Square"]["center_x"] = 60.0
json.dump(project, open(sys.argv[2], "w"))
PY
open_project trim "$work/Apart.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
toolpaths() { python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1]))["toolpaths"]))' "$state" 2>/dev/null; }
toolpaths_are() { [[ $(toolpaths) == "$1" ]]; }
before='[{"name": "Outline left", "shapes": [0]}, {"name": "Outline right", "shapes": [1]}]'
retry_for 30 toolpaths_are "$before" || fail "the fixture's toolpaths read $(toolpaths)"
click project_tool_Trim
wait_for_value trim project right_column || fail "the trim tool did not open its panel"
edge=$(world_to_window -35 0) || fail "no canvas mapping in $(cat "$state")"
for attempt in 1 2 3; do
  hover ${edge}
  hover ${edge}
  press_button
  retry_for 5 state_value_is Right shapes && break
done
state_value_is Right shapes || { snapshot failure; fail "the trim left the shapes '$(state_value shapes)'"; }
after='[{"name": "Outline left", "shapes": []}, {"name": "Outline right", "shapes": [0]}]'
retry_for 30 toolpaths_are "$after" || fail "after the trim the toolpaths read $(toolpaths)"
shot trimmed
control_key z
retry_for 30 state_value_is Left,Right shapes || fail "after Ctrl+Z the shapes are '$(state_value shapes)'"
retry_for 30 toolpaths_are "$before" || fail "after Ctrl+Z the toolpaths read $(toolpaths)"
shot trim_undone

echo "node editing, fillet corners and trim: 5 steps passed"
