#!/usr/bin/env bash
# The left toolbar, driven like a person would, on a private virtual
# display (Xvfb, 1920 x 1080), with the buttons' positions and the right
# column's view taken from the test state file (QUARN_TEST_STATE_FILE):
#  1. the three layouts in both themes, chosen through the settings file the
#     program reads at start: the buttons' rows and columns follow the
#     layout (toolbar_<layout>_<theme>.png);
#  2. a click on project_tool_Square starts a square draft: the right
#     column shows the edit view;
#  3. the pointer resting on project_tool_Trim shows its tooltip beside it
#     (toolbar_trim_tooltip.png; the area below and right of the pointer
#     changes from the shot without the pointer).
# Screenshots are left in OUT_DIR.
#
# usage: toolbar_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
cp "$fixtures/Sample Part.quarn-cnc" "$work/Bracket.quarn-cnc"

# Starts the program on the fixture with the settings $1 and waits for the
# toolbar in a 1400 x 900 window.
start() {
  write_settings "$1"
  open_project toolbar "$work/Bracket.quarn-cnc"
  resize_window 1400 900 700 5
  wait_for_state '"project_tool_Square":\{' || fail "no toolbar buttons in $(cat "$state")"
}

# "X Y" of the named control's top left corner.
corner_of() {
  local box
  box=$(box_of "$1") && echo "${box% * *}"
}

# What the right column shows.
right_column() { state_value project right_column; }

# Checks where Circle sits against Square, and Node_Edit against
# Transform: "row" beside it, "column" below it.
expect_arrangement() {
  local name=$1 want=$2 a b
  for pair in "Square Circle" "Transform Node_Edit" "Repeat_Grid Repeat_Circular"; do
    a=$(corner_of "project_tool_${pair% *}") || fail "$name: no ${pair% *} in $(cat "$state")"
    b=$(corner_of "project_tool_${pair#* }") || fail "$name: no ${pair#* } in $(cat "$state")"
    if [[ $want == row ]]; then
      [[ ${a#* } == "${b#* }" && ${b% *} -gt ${a% *} ]] || fail "$name: ${pair} at $a and $b, not in one row"
    else
      [[ ${a% *} == "${b% *}" && ${b#* } -gt ${a#* } ]] || fail "$name: ${pair} at $a and $b, not in one column"
    fi
  done
}

# 1. Three layouts, two themes.
for theme in dark light; do
  for layout in horizontal vertical two_columns; do
    case $layout in
      horizontal) flags='"left_toolbar_vertical_icons": false, "left_toolbar_vertical_two_column": false'; want=row ;;
      vertical) flags='"left_toolbar_vertical_icons": true, "left_toolbar_vertical_two_column": false'; want=column ;;
      two_columns) flags='"left_toolbar_vertical_icons": true, "left_toolbar_vertical_two_column": true'; want=row ;;
    esac
    start "{\"theme\": \"$theme\", $flags}"
    grep -qF "\"theme\":\"$theme\"" "$state" || fail "$layout $theme: the state holds $(cat "$state")"
    expect_arrangement "$layout $theme" "$want"
    if [[ $layout == two_columns ]]; then
      a=$(corner_of project_tool_Square)
      c=$(corner_of project_tool_Ellipse)
      [[ ${a% *} == "${c% *}" && ${c#* } -gt ${a#* } ]] || fail "two columns: Ellipse at $c does not start the second row under $a"
    fi
    shot "toolbar_${layout}_${theme}"
    stop_program
  done
done

# 2. and 3. in the dark horizontal layout.
start '{"theme": "dark"}'
wait_for_value tabs project right_column || fail "before the click the right column shows '$(right_column)'"
click project_tool_Square
wait_for_value edit project right_column || fail "after the Square button the right column shows '$(right_column)'"

hover 700 450
wait_frames 1
shot toolbar_no_tooltip
at=$(centre_of project_tool_Trim) || fail "no Trim button in $(cat "$state")"
hover ${at% *} ${at#* }
hover $((${at% *} + 1)) ${at#* }
wait_frames 1
shot toolbar_trim_tooltip
changed=$(pixels_changed "$out/toolbar_no_tooltip.png" "$out/toolbar_trim_tooltip.png" \
  $((${at% *} + 20)) $((${at#* } + 20)) 60 16) || fail "the tooltip shots could not be read"
((changed > 200)) || fail "no tooltip beside the Trim button"

echo "toolbar: 3 steps passed"
