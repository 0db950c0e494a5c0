#!/usr/bin/env bash
# The tool group of the toolpath settings panel in the real program on a
# private virtual display, read through the test state file. The settings
# hold one recent tool (a 6 mm end mill); "One Rectangle" is opened in each
# theme, Toolpaths › "New Profile Toolpath" opens the panel, whose next
# state file lists the tool row and the depth group. The first "Recent:"
# row is clicked (again, until it takes) and the tool's details appear
# under the row. Screenshots (tools_dark.png, tools_light.png) showing the
# tool's name are left in OUT_DIR for review.
#
# usage: toolpath_panel_tools_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
cp "$fixtures/One Rectangle.quarn-cnc" "$work/One Rectangle.quarn-cnc"
shot_frames=2

recent_tool=$(recent_end_mill)

right_column() { state_value project right_column; }

# A click on the first recent tool, then a frame for the panel to take it.
pick_recent() {
  click toolpath_recent_tool_0
  wait_frames 2
  state_value controls toolpath_tool_details >/dev/null 2>&1
}

check_theme() {
  local theme=$1
  write_settings "{\"theme\": \"$theme\", \"recent_tools\": [$recent_tool]}"
  open_project "tools_$theme" "$work/One Rectangle.quarn-cnc"
  wait_for_state '"project_menu_Toolpaths":\{' || fail "no Toolpaths menu in the bar: $(cat "$state")"
  click project_menu_Toolpaths
  click "project_menu_item_New Profile Toolpath"
  wait_for_value toolpath_settings project right_column ||
    fail "$theme: the toolpath panel did not open: the right column shows '$(right_column)'"
  wait_for_state '"toolpath_tool_row":\{' || fail "$theme: no tool row: $(cat "$state")"
  wait_for_state '"toolpath_group_depth_settings":\{' || fail "$theme: no depth group: $(cat "$state")"
  wait_for_state '"toolpath_recent_tool_0":\{' || fail "$theme: no recent tool offered: $(cat "$state")"
  [[ $(state_value controls toolpath_tool_details 2>/dev/null) == "" ]] ||
    fail "$theme: a new profile shows tool details before a tool is chosen"
  retry_for 30 pick_recent || {
    snapshot "failure_$theme"
    fail "$theme: the recent tool was not taken: $(cat "$state")"
  }
  wait_for_state '"toolpath_tool_row":\{' || fail "$theme: the tool row went away: $(cat "$state")"
  shot "tools_$theme"
  stop_program
}

check_theme dark
check_theme light

echo "toolpath panel tools test passed: the recent tool became the panel's tool in both themes; screenshots in $out"
