#!/usr/bin/env bash
# The shape edit form in the real program on a private virtual display,
# driven like a person would, read through the test state file. The project
# holds one 40 x 30 mm rectangle "Box" centred at (-15, 0). In each theme:
#  1. a click on the rectangle's left edge opens "Edit Square"
#     (shape_form_edit_THEME.png);
#  2. (dark) 50 typed into the Width cell and a click on Save Changes make
#     the rectangle 50 wide in one undo step; clicking beside it and on it
#     again reopens the editor on the saved width;
#  3. the toolbar's Circle button opens "New Circle"
#     (shape_form_new_circle_THEME.png); (dark) 10 typed as the radius and a
#     click on Save Changes add "Circle 1".
# Screenshots are left in OUT_DIR.
#
# usage: shape_form_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
cp "$fixtures/One Rectangle.quarn-cnc" "$work/One Rectangle.quarn-cnc"

click_world() {
  hover_world "$1" "$2"
  press_button
}

editor_open() { grep -qF '"shape_width":{' "$state" && state_value_is 0 selection shape; }
undo_steps() { state_value undo_steps; }

# Clicks the world point X Y until the editor of the rectangle is open.
open_editor_at() {
  local tries
  for tries in 1 2 3 4 5; do
    click_world "$1" "$2"
    retry_for 3 editor_open && return 0
  done
  snapshot failure
  fail "a click on the rectangle at ($1, $2) did not open its editor: $(cat "$state")"
}

# Clicks the named field, empties it and types TEXT.
replace_text() {
  click "$1"
  wait_frames 2
  tap_keys BackSpace 10
  type_text "$2" 60
}

for theme in dark light; do
  write_settings "{\"theme\": \"$theme\"}"
  open_project "shape_form_$theme" "$work/One Rectangle.quarn-cnc"
  resize_window 1400 900 700 5
  wait_for_value 1 shape_count || fail "the fixture's rectangle is not listed: $(cat "$state")"

  # 1. A click on the left edge opens the editor.
  open_editor_at -35 0
  box_width_is 40 || fail "the rectangle is $(box_width) wide before the edit, not 40"
  shot "shape_form_edit_$theme"

  if [[ $theme == dark ]]; then
    # 2. Width 50 and Save Changes.
    steps_before=$(undo_steps)
    replace_text shape_width 50
    click shape_form_save
    wait_for_value $((steps_before + 1)) undo_steps ||
      { snapshot failure; fail "Save Changes left $(undo_steps) undo steps, not $((steps_before + 1))"; }
    wait_for_state_without '"shape_width":{' || fail "the editor stayed open after Save Changes"
    # Beside the rectangle, then on its new left edge.
    click_world 60 40
    open_editor_at -40 0
    retry_for 10 box_width_is 50 || { snapshot failure; fail "after Save Changes the box is $(box_width) wide"; }
    [[ $(undo_steps) == $((steps_before + 1)) ]] || fail "reopening the editor changed the undo steps"
  fi

  # 3. New Circle.
  click project_tool_Circle
  wait_for_state '"shape_size":\{' || fail "the Circle button did not open New Circle: $(cat "$state")"
  shot "shape_form_new_circle_$theme"
  if [[ $theme == dark ]]; then
    replace_text shape_size 10
    click shape_form_save
    wait_for_value 2 shape_count || { snapshot failure; fail "Save Changes in New Circle added no shape"; }
    state_value shapes | grep -qx 'Box,Circle 1' || fail "the shapes are '$(state_value shapes)', not 'Box,Circle 1'"
  fi
  stop_program
done

echo "shape form: 3 steps passed in both themes"
