#!/usr/bin/env bash
# The operation groups of the toolpath settings panel in the real program on
# a private virtual display, read through the test state file: "Six Squares"
# opened in each theme; Toolpaths › "New Pocket Toolpath", then a click on
# the "Zigzag (Raster)" tab lists the finishing field; Toolpaths › "New
# Fluting Toolpath" lists the flute profile picture. Screenshots of the
# pocket panel (pocket_dark.png, pocket_light.png) and the fluting panel
# (flute_dark.png, flute_light.png) are left in OUT_DIR for review. In the
# dark theme the squares are then selected with Control+A and the canvas
# menu's New toolpath › V-carve… opened; with the recent 60° V-bit picked the
# "Carve depth" section lists the calculated depth beside the V-bit
# picture (vcarve_dark.png).
#
# usage: toolpath_operation_groups_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
cp "$fixtures/Six Squares.quarn-cnc" "$work/Six Squares.quarn-cnc"
shot_frames=2

right_column() { state_value project right_column; }

recent_vbit='{"name": "60 deg V-bit", "manufacturer": "", "diameter": 12.0, "feed_rate": 800.0,
  "step_over": 1.0, "step_down": 1.0, "plunge_rate": 300.0, "spindle_speed": 16000.0,
  "is_group": false, "included_angle_deg": 60.0, "is_imperial": false}'

depth_listed() { grep -q '"toolpath_vcarve_calculated_depth":{' "$state"; }

# Clicks the recent V-bit until the carve depth is calculated.
pick_vbit() {
  local attempt
  for attempt in 1 2 3 4 5; do
    grep -q '"toolpath_recent_tool_0":{' "$state" && click toolpath_recent_tool_0
    retry_for 3 depth_listed && return 0
  done
  return 1
}

# A V-carve of every square: the selection, the canvas menu's V-carve
# entry, then the recent V-bit.
check_vcarve() {
  click toolpath_panel_back
  wait_for_state_without '"toolpath_panel_back"' || fail "Back left the fluting panel open"
  select_all_shapes
  retry_for 10 state_value_is 0,1,2,3,4,5 canvas_selected_indices ||
    fail "Control+A did not select the squares: $(state_value canvas_selected_indices)"
  # The canvas menu of the selection: New toolpath › V-carve….
  local attempt
  for attempt in 1 2 3; do
    click_at 700 450 3
    retry_for 3 grep -q '"canvas_menu_item_New toolpath":{' "$state" && break
  done
  wait_for_state '"canvas_menu_item_New toolpath":\{' || { snapshot failure_vcarve; fail "no New toolpath in the canvas menu: $(cat "$state")"; }
  hover_over "canvas_menu_item_New toolpath"
  wait_for_state '"new_toolpath_menu_V-carve…":\{' || { snapshot failure_vcarve; fail "no V-carve entry: $(cat "$state")"; }
  click "new_toolpath_menu_V-carve…"
  wait_for_value toolpath_settings project right_column ||
    fail "V-carve… did not open the panel: the right column shows '$(right_column)'"
  pick_vbit || { snapshot failure_vcarve; fail "no calculated depth after the V-bit was picked: $(cat "$state")"; }
  wait_for_state '"toolpath_vcarve_depth_diagram":\{' || fail "no V-bit picture: $(cat "$state")"
  shot vcarve_dark
}

open_new_toolpath() {
  local theme=$1 entry=$2
  wait_for_state '"project_menu_Toolpaths":\{' || fail "no Toolpaths menu in the bar: $(cat "$state")"
  click project_menu_Toolpaths
  click "project_menu_item_$entry"
  wait_for_value toolpath_settings project right_column ||
    fail "$theme: $entry did not open the panel: the right column shows '$(right_column)'"
}

finishing_listed() { grep -q '"toolpath_pocket_finishing_field":{' "$state"; }

pick_zigzag() {
  local attempt
  for attempt in 1 2 3; do
    click toolpath_pocket_strategy_zigzag
    wait_frames 2
    finishing_listed && return 0
  done
  return 1
}

check_theme() {
  local theme=$1
  write_settings "{\"theme\": \"$theme\", \"recent_tools\": [$recent_vbit]}"
  open_project "groups_$theme" "$work/Six Squares.quarn-cnc"
  resize_window 1400 1000 700 5
  open_new_toolpath "$theme" "New Pocket Toolpath"
  wait_for_state '"toolpath_pocket_strategy_zigzag":\{' ||
    fail "$theme: no Zigzag tab in the pocket panel: $(cat "$state")"
  pick_zigzag || {
    snapshot "failure_${theme}_zigzag"
    fail "$theme: Zigzag did not bring the finishing field: $(cat "$state")"
  }
  wait_for_state '"toolpath_pocket_strategy_diagram":\{' || fail "$theme: no strategy picture: $(cat "$state")"
  shot "pocket_$theme"
  click toolpath_panel_back
  wait_for_state_without '"toolpath_panel_back"' || fail "$theme: Back left the pocket panel open"

  open_new_toolpath "$theme" "New Fluting Toolpath"
  wait_for_state '"toolpath_flute_profile_diagram":\{' || fail "$theme: no flute profile picture: $(cat "$state")"
  shot "flute_$theme"
  [[ $theme == dark ]] && check_vcarve
  stop_program
}

check_theme dark
check_theme light

echo "toolpath operation groups test passed: Zigzag listed the finishing field and the flute picture was drawn in both themes, a V-carve of the squares showed its calculated depth; screenshots in $out"
