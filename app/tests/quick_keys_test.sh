#!/usr/bin/env bash
# Quick key taps while every frame of the real program takes 200 ms
# (QUARN_TEST_SLOW_FRAMES_MS), on a private virtual display (Xvfb), read
# through the test state file. The project holds two rectangles, moved once
# by the Right arrow so that the history holds a step before the ones under
# test (one for the move of both), and the Trim tool is on. Then Ctrl+A,
# Delete, Escape and Ctrl+Z are sent at once, each a press and release with
# no delay, all inside one slow frame. Each must take effect exactly once:
#  - Ctrl+A selects both rectangles and Delete deletes them: without either
#    the last Ctrl+Z would undo the move instead;
#  - Escape ends the Trim tool;
#  - Ctrl+Z brings both rectangles back and leaves the move's step in the
#    history: a second undo would take it.
# The window as it ends is left in OUT_DIR (after.png).
#
# usage: quick_keys_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Two Rectangles.quarn-cnc" "$work/Two Rectangles.quarn-cnc"

undo_steps() { state_value undo_steps 2>/dev/null; }
right_column() { state_value project right_column 2>/dev/null; }

QUARN_TEST_SLOW_FRAMES_MS=200 open_project slow "$work/Two Rectangles.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"project_tool_Square":\{' || fail "no toolbar in $(cat "$state")"
shapes=$(shapes)
[[ $(state_shape_count) == 2 ]] || fail "the project opened with shapes '$shapes', not two"
[[ $(undo_steps) == 0 ]] || fail "the project opened with $(undo_steps) undo steps"

# The step before: both rectangles moved by the Right arrow (one step),
# then nothing selected.
select_all_shapes
wait_for_value "0,1" canvas_selected_indices || fail "Ctrl+A selected '$(state_value canvas_selected_indices)'"
tap_keys Right
wait_for_value 1 undo_steps || fail "the Right arrow left $(undo_steps) undo steps, not 1"
tap_keys Escape
wait_for_value "" canvas_selected_indices || fail "Escape left '$(state_value canvas_selected_indices)' selected"

click project_tool_Trim
wait_for_value trim project right_column || fail "the Trim tool shows '$(right_column)' in the right column"

# The four taps, through the X test extension (Control cannot be held in
# keys sent to one window), with the pointer over the canvas.
xdotool mousemove --window "$window" 700 450
wait_frames 2
xdotool key --delay 0 ctrl+a Delete Escape ctrl+z

# Escape ends the Trim tool; the rest settles with both rectangles back and
# the move's step in the history. A tap taken twice would show in the
# frames that follow (input still queued keeps frames coming), so the state
# is read again after them.
wait_for_state_without '"right_column":"trim"' || { snapshot failure; fail "Escape left the Trim tool on"; }
settled() { shapes_are "$shapes" && [[ $(undo_steps) == 1 ]]; }
retry_for 60 settled || {
  snapshot failure
  fail "after the taps the shapes are '$(shapes)' with $(undo_steps) undo steps, not '$shapes' with the move's one"
}
wait_frames 3
snapshot after
[[ $(shapes) == "$shapes" ]] || fail "frames after the taps left the shapes '$(shapes)', not '$shapes'"
[[ $(undo_steps) == 1 ]] ||
  fail "frames after the taps left $(undo_steps) undo steps, not the one of the move"

echo "quick keys: Ctrl+A, Delete, Escape and Ctrl+Z each took effect once with 200 ms frames"
