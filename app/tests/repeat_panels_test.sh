#!/usr/bin/env bash
# The Repeat Vectors and Circular Repeat panels in the real program on a
# private virtual display (Xvfb, 1920 x 1080), driven like a person would,
# with the controls, the shape names and the undo steps taken from the test
# state file (QUARN_TEST_STATE_FILE); the project holds one text "Tag {n}"
# named "Tag":
#  1. Control+A selects it, the toolbar's grid repeat button opens the
#     panel with its Variable Text group; 2 rows and 2 columns typed
#     (repeat_grid_panel.png), "Apply Repeat" leaves four shapes, the three
#     copies named by row and column, and closes the panel
#     (repeat_grid_applied.png);
#  2. the project opened afresh: the circular repeat button opens its
#     panel, 4 items typed (repeat_circular_panel.png), "Apply" leaves four
#     shapes (repeat_circular_applied.png).
# Screenshots are left in OUT_DIR.
#
# usage: repeat_panels_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'

undo_steps() { state_value undo_steps; }
control_listed() { grep -qF "\"$1\":{" "$state"; }

# Clicks the toolbar button until the panel's control shows.
open_panel() {
  local button=$1 shown=$2
  wait_for_state "\"$button\":\\{" || fail "no $button in $(cat "$state")"
  for _ in 1 2 3; do
    click "$button"
    retry_for 10 control_listed "$shown" && return 0
  done
  fail "$button did not open its panel: $(cat "$state")"
}

# Clicks the button until the shapes read EXPECTED.
apply_until() {
  local button=$1 expected=$2
  for _ in 1 2 3; do
    scroll_to "$button"
    click "$button"
    wait_for_shapes "$expected" && return 0
    control_listed "$button" || break
  done
  fail "after $button the shapes are '$(shapes)', not '$expected'"
}

start_on_fixture() {
  stop_program
  cp "$fixtures/One Tag.quarn-cnc" "$work/One Tag.quarn-cnc"
  open_project "$1" "$work/One Tag.quarn-cnc"
  resize_window 1400 900 700 5
  wait_for_shapes "Tag" || fail "the fixture's text is not listed: $(shapes)"
  select_all_shapes
}

# 1. Grid repeat, 2 x 2.
start_on_fixture repeat_grid
open_panel project_tool_Repeat_Grid repeat_apply
control_listed variable_text_start || fail "the Variable Text group is missing for 'Tag {n}': $(cat "$state")"
# The state file does not list the panel settings: the typed fields are
# judged by the screenshot and by what Apply makes.
retype_field repeat_rows 2
retype_field repeat_columns 2
scroll_to repeat_apply
shot repeat_grid_panel
steps_before=$(undo_steps)
apply_until repeat_apply "Tag,Tag_r0_c1,Tag_r1_c0,Tag_r1_c1"
wait_for_state_without '"repeat_apply":{' || fail "the Repeat Vectors panel stayed open"
# The source's own number and the three copies are one step.
[[ $(undo_steps) == $((steps_before + 1)) ]] ||
  fail "the grid repeat took $(( $(undo_steps) - steps_before )) undo steps, not one"
shot repeat_grid_applied

# 2. Circular repeat, 4 items, on the project as it was.
start_on_fixture repeat_circular
open_panel project_tool_Repeat_Circular circular_repeat_apply
retype_field circular_repeat_items 4
scroll_to circular_repeat_apply
shot repeat_circular_panel
apply_until circular_repeat_apply "Tag,Tag_rot1,Tag_rot2,Tag_rot3"
wait_for_state_without '"circular_repeat_apply":{' || fail "the Circular Repeat panel stayed open"
shot repeat_circular_applied

echo "repeat panels: 2 steps passed"
