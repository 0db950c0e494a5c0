#!/usr/bin/env bash
# The shape editor in the real program on a private virtual display, driven
# like a person would, with the controls, the selected shape's box and the
# undo steps taken from the test state file; the project holds six 20 wide
# squares in a row:
#  1. Control+A makes "Square 6" the selected shape and opens "Edit Square";
#     40 typed into its width field and a click on Save Changes make the box
#     published in the state file 40 wide in one undo step, read once the
#     square is selected again (shape_editor_width.png); Control+Z puts the
#     old width back (shape_editor_undone.png);
#  2. the toolbar's Polyline button opens the polyline panel; a start point
#     and two segments typed by angle and length show three point rows
#     (shape_editor_polyline.png).
# Screenshots are left in OUT_DIR.
#
# usage: shape_editor_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Six Squares.quarn-cnc" "$work/Six Squares.quarn-cnc"

selected_shape_is() { state_value_is "$1" selection shape; }
undo_steps() { state_value undo_steps; }

# Control+A (the last square becomes the selected shape), again until the
# editor shows it.
select_last_square() {
  local tries
  for tries in 1 2 3 4 5; do
    control_key a
    retry_for 3 selected_shape_is 5 && grep -qF '"shape_width":{' "$state" && return 0
  done
  snapshot failure
  fail "Control+A did not open the editor of Square 6: $(cat "$state")"
}

# Clicks into the named field until it takes the keyboard, then types.
type_into() {
  click "$1"
  wait_frames 2
  type_text "$2" 60
}

open_project shape_editor "$work/Six Squares.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"project_tool_Polyline":\{' || fail "no Polyline button in $(cat "$state")"
wait_for_value 6 shape_count || fail "the fixture's squares are not listed: $(cat "$state")"

# 1. Width 40 by typing and Enter; Control+Z.
select_last_square
box_width_is 20 || fail "Square 6 is $(box_width) wide before the edit, not 20"
steps_before=$(undo_steps)
click shape_width
wait_frames 2
tap_keys BackSpace 8
wait_frames 2
type_text "40" 60
click shape_form_save
wait_for_value $((steps_before + 1)) undo_steps ||
  fail "the width edit took $(( $(undo_steps) - steps_before )) undo steps, not one"
# Save Changes closes the editor: select the square again to read its box.
select_last_square
retry_for 10 box_width_is 40 || { snapshot failure; fail "after 40 and Save Changes the box is $(box_width) wide"; }
shot shape_editor_width
control_key z
wait_for_value "$steps_before" undo_steps || fail "Control+Z left $(undo_steps) undo steps"
# The undo may drop the selection: select again to read the box.
box_width_is 20 || select_last_square
retry_for 10 box_width_is 20 || { snapshot failure; fail "after Control+Z the box is $(box_width) wide, not 20"; }
shot shape_editor_undone

# 2. A polyline typed point by point.
click project_tool_Polyline
wait_for_state '"polyline_start_x":\{' || fail "the polyline panel did not open: $(cat "$state")"
type_into polyline_start_x 10
type_into polyline_start_y 20
click polyline_set_start
wait_for_state '"polyline_angle":\{' || fail "Set Start Point added no point: $(cat "$state")"
type_into polyline_angle 0
type_into polyline_length 30
click polyline_add_point
wait_for_state '"polyline_point_row_1":\{' || fail "the first segment added no point: $(cat "$state")"
type_into polyline_angle 90
type_into polyline_length 15
click polyline_add_point
wait_for_state '"polyline_point_row_2":\{' || fail "the second segment added no point: $(cat "$state")"
grep -qF '"polyline_point_row_3":{' "$state" && fail "three typed points show more than three rows"
shot shape_editor_polyline

echo "shape editor: 2 steps passed"
