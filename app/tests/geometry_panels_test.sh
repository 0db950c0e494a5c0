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

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Two Rectangles.quarn-cnc" "$work/Two Rectangles.quarn-cnc"

right_column() { state_value project right_column; }

open_project geometry_panels "$work/Two Rectangles.quarn-cnc"
xdotool windowsize "$window" 1400 900
xdotool mousemove --window "$window" 700 5
wait_frames 2
xdotool mousemove --window "$window" 701 6
wait_frames 2
wait_for_state '"project_tool_Boolean":\{' || fail "no Boolean button in $(cat "$state")"
wait_for_shapes "Left,Right" || fail "the fixture's rectangles are not listed: $(shapes)"

# 1. Both selected, Boolean from the toolbar, Union, Apply.
select_all_shapes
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
select_all_shapes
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
type_text "abc" 60
click offset_apply
wait_frames 3
[[ $(shapes) == "Merged vectors 1" ]] || fail "Offset with 'abc' left the shapes '$(shapes)'"
grep -qF '"offset_apply":{' "$state" || fail "the Offset panel closed after a failed Apply"
shot offset_letters

echo "geometry panels: 2 steps passed"
