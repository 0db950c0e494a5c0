#!/usr/bin/env bash
# The operation groups of the toolpath settings panel in the real program on
# a private virtual display, read through the test state file: "Six Squares"
# opened in each theme; Toolpaths › "New Pocket Toolpath", then a click on
# the "Zigzag (Raster)" tab lists the finishing field; Toolpaths › "New
# Fluting Toolpath" lists the flute profile picture. Screenshots of the
# pocket panel (pocket_dark.png, pocket_light.png) and the fluting panel
# (flute_dark.png, flute_light.png) are left in OUT_DIR for review.
#
# usage: toolpath_operation_groups_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
cp "$fixtures/Six Squares.quarn-cnc" "$work/Six Squares.quarn-cnc"
shot_frames=2
program_timeout=200

right_column() { state_value project right_column; }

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
  write_settings "{\"theme\": \"$theme\"}"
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
  stop_program
}

check_theme dark
check_theme light

echo "toolpath operation groups test passed: Zigzag listed the finishing field and the flute picture was drawn in both themes; screenshots in $out"
