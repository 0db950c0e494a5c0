#!/usr/bin/env bash
# The left toolbar, driven like a person would, on a private virtual
# display (Xvfb, 1920 x 1080), with the buttons' positions and the right
# column's view taken from the test state file (QUARN_TEST_STATE_FILE).
# Two program starts:
#  1. the three layouts in both themes: the buttons' rows and columns follow
#     the layout (toolbar_<layout>_<theme>.png). Each start takes its theme
#     and first layout from the settings file it reads at start (dark and
#     horizontal as the test writes them; light and vertical as the first
#     run saved them, its last choice in the View menu); the other layouts
#     are chosen in the View menu;
#  2. in the dark horizontal layout, a click on project_tool_Square starts
#     a square draft: the right column shows the edit view;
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

# Starts the program on the fixture with the settings file as it stands
# and waits for the toolbar in a 1400 x 900 window.
start() {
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

# Whether Circle sits against Square, and Node_Edit against Transform,
# Repeat_Circular against Repeat_Grid, as WANT says: "row" beside it,
# "column" below it; in two columns Ellipse also starts the second row
# under Square.
arranged() {
  local want=$1 layout=$2 a b c
  for pair in "Square Circle" "Transform Node_Edit" "Repeat_Grid Repeat_Circular"; do
    a=$(corner_of "project_tool_${pair% *}") || return 1
    b=$(corner_of "project_tool_${pair#* }") || return 1
    if [[ $want == row ]]; then
      [[ ${a#* } == "${b#* }" && ${b% *} -gt ${a% *} ]] || return 1
    else
      [[ ${a% *} == "${b% *}" && ${b#* } -gt ${a#* } ]] || return 1
    fi
  done
  if [[ $layout == two_columns ]]; then
    a=$(corner_of project_tool_Square) && c=$(corner_of project_tool_Ellipse) || return 1
    [[ ${a% *} == "${c% *}" && ${c#* } -gt ${a#* } ]] || return 1
  fi
}

# The arrangement of LAYOUT in THEME, waited for (a layout chosen in the
# menu shows from the next frame), then shot.
expect_layout() {
  local layout=$1 theme=$2 want=column
  [[ $layout == vertical ]] || want=row
  grep -qF "\"theme\":\"$theme\"" "$state" || fail "$layout $theme: the state holds $(cat "$state")"
  retry_for 10 arranged "$want" "$layout" ||
    fail "$layout $theme: Square $(corner_of project_tool_Square), Circle $(corner_of project_tool_Circle)," \
      "Ellipse $(corner_of project_tool_Ellipse), Transform $(corner_of project_tool_Transform)," \
      "Node_Edit $(corner_of project_tool_Node_Edit), Repeat_Grid $(corner_of project_tool_Repeat_Grid)," \
      "Repeat_Circular $(corner_of project_tool_Repeat_Circular) are not in ${want}s"
  shot "toolbar_${layout}_${theme}"
}

# Chooses LAYOUT in the View menu ("Horizontal", "Vertical" or
# "Vertical (2 columns)"), which stays open after the choice and is closed
# with Escape, the pointer moved off the toolbar first.
choose_layout() {
  local at
  click project_menu_View
  wait_for_state '"project_menu_item_Horizontal":\{' || fail "the View menu did not open: $(cat "$state")"
  # Found by its name as it stands: the parentheses of one would be read
  # as a pattern by hover_over.
  at=$(centre_of "project_menu_item_$1") || fail "no $1 in the View menu: $(cat "$state")"
  click_at ${at}
  hover 700 450
  xdotool key --window "$window" Escape
  wait_for_state_without "\"project_menu_item_$1\"" || fail "the View menu stayed open after choosing $1"
}

# The settings file the program saved, with the theme named THEME.
settings_in_theme() {
  python3 - "$QUARN_DESIGNER_CONFIG_DIR/settings.json" "$1" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    settings = json.load(f)
settings["theme"] = sys.argv[2]
print(json.dumps(settings))
PY
}

# 1.-3. Dark: horizontal from the settings file, the draft and the tooltip,
# then two columns and vertical from the View menu.
write_settings '{"theme": "dark", "left_toolbar_vertical_icons": false, "left_toolbar_vertical_two_column": false}'
start
expect_layout horizontal dark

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

hover 700 450
xdotool key --window "$window" Escape
wait_for_value tabs project right_column || fail "Escape left the right column showing '$(right_column)'"
choose_layout "Vertical (2 columns)"
expect_layout two_columns dark
choose_layout Vertical
expect_layout vertical dark
stop_program

# 1. Light: vertical, as the first run saved it, then horizontal and two
# columns from the View menu.
settings=$(settings_in_theme light) || fail "the first run left no settings file"
write_settings "$settings"
start
expect_layout vertical light
choose_layout Horizontal
expect_layout horizontal light
choose_layout "Vertical (2 columns)"
expect_layout two_columns light

echo "toolbar: 3 steps passed"
