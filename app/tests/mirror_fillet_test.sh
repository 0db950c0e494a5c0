#!/usr/bin/env bash
# The Mirror Vectors and Fillet Corners panels in the real program on a
# private virtual display (Xvfb, 1920 x 1080), driven like a person would,
# with the controls, the shape names and the undo steps taken from the test
# state file (QUARN_TEST_STATE_FILE); the project holds one rectangle "Box":
#  1. Control+A selects it, the toolbar's Mirror button opens the panel;
#     the copy switch on and the picker's right arrow chosen
#     (mirror_panel.png), Apply adds "Box_mirrored" beside it and closes
#     the panel (mirror_applied.png);
#  2. the toolbar's Fillet button opens the Fillet Corners panel; "Apply
#     Fillet" with no corner picked changes no shape and adds no undo step
#     (fillet_refused.png).
# Screenshots are left in OUT_DIR.
#
# usage: mirror_fillet_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/One Rectangle.quarn-cnc" "$work/One Rectangle.quarn-cnc"

right_column() { state_value project right_column; }
undo_steps() { state_value undo_steps; }

open_project mirror_fillet "$work/One Rectangle.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"project_tool_Mirror":\{' || fail "no Mirror button in $(cat "$state")"
wait_for_shapes "Box" || fail "the fixture's rectangle is not listed: $(shapes)"

# 1. Mirror a copy to the right.
select_all_shapes
click project_tool_Mirror
wait_for_state '"mirror_apply":\{' || fail "the Mirror panel did not open: $(cat "$state")"
[[ $(right_column) == edit ]] || fail "with the Mirror panel the right column shows '$(right_column)'"
click mirror_copy_switch
wait_frames 2
picker=$(centre_of mirror_direction_picker) || fail "no direction picker in $(cat "$state")"
click_at $((${picker% *} + 63)) "${picker#* }"
shot mirror_panel
steps_before=$(undo_steps)
click mirror_apply
wait_for_shapes "Box,Box_mirrored" || fail "after Apply Mirror the shapes are '$(shapes)'"
wait_for_state_without '"mirror_apply":{' || fail "the Mirror panel stayed open"
[[ $(undo_steps) == $((steps_before + 1)) ]] ||
  fail "the mirrored copy took $(( $(undo_steps) - steps_before )) undo steps, not one"
shot mirror_applied

# 2. Apply Fillet without a picked corner.
click project_tool_Fillet
wait_for_state '"fillet_apply":\{' || fail "the Fillet panel did not open: $(cat "$state")"
[[ $(right_column) == fillet ]] || fail "with the Fillet panel the right column shows '$(right_column)'"
steps_before=$(undo_steps)
click fillet_apply
wait_frames 3
[[ $(undo_steps) == "$steps_before" ]] || fail "Apply Fillet without a corner added an undo step"
[[ $(shapes) == "Box,Box_mirrored" ]] || fail "Apply Fillet without a corner left the shapes '$(shapes)'"
grep -qF '"fillet_apply":{' "$state" || fail "the Fillet panel closed after a refused Apply"
shot fillet_refused

echo "mirror and fillet panels: 2 steps passed"
