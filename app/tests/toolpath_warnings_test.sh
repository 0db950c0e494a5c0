#!/usr/bin/env bash
# A toolpath's warnings on the canvas, in the real program on a private
# virtual display, read through the test state file. The settings hold one
# recent tool (a 6 mm end mill); "One Rectangle" opens with a 40 x 30 mm
# rectangle and no toolpaths.
#  1. the circle tool's draft is sized by a drag from (50, 0) to (52, 0) and
#     saved: a circle of 4 mm across, narrower than the tool;
#  2. the Toolpaths tab's "Pocket" button opens a new pocket, the recent
#     tool is picked, both shapes are selected by Control+A and Save clicked
#     (each again until it takes): "Pocket 1" is stored, and the canvas
#     lists its warning that the circle was skipped (warning.png), before
#     anything is saved as G-code.
# Screenshots are left in OUT_DIR.
#
# usage: toolpath_warnings_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
cp "$fixtures/One Rectangle.quarn-cnc" "$work/One Rectangle.quarn-cnc"
write_settings "{\"theme\": \"dark\", \"recent_tools\": [$(recent_end_mill)]}"

open_toolpaths_tab() {
  click_toolpaths_tab || return 1
  wait_for_state '"toolpaths_toolbar_pocket":\{'
}
open_panel() {
  click toolpaths_toolbar_pocket
  wait_for_state '"toolpath_recent_tool_0":\{'
}
# Turns the wheel over the right column until the recent tool's button
# lies wholly above the panel's footer.
recent_above_footer() {
  local tool footer panel
  tool=$(box_of toolpath_recent_tool_0) || return 1
  footer=$(box_of toolpath_panel_footer) || return 1
  read -r _ ty _ th <<<"$tool"
  read -r _ fy _ _ <<<"$footer"
  ((ty + th <= fy)) && return 0
  panel=$(centre_of toolpath_panel_body) || return 1
  hover ${panel% *} ${panel#* }
  xdotool click --window "$window" 5
  wait_frames 2
  return 1
}
pick_recent() { retry_for 20 recent_above_footer && pick_recent_tool; }
press_save() {
  save_panel_with_all_shapes
  [[ $(toolpath_names) == "Pocket 1" ]] && ! grep -q '"toolpath_panel_save":{' "$state"
}

open_project warnings "$work/One Rectangle.quarn-cnc"
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
wait_for_value 1 shape_count || fail "the project did not open with one shape: $(cat "$state")"

# 1. The small circle.
click project_tool_Circle
wait_frames 2
drag_world 50 0 52 0
click shape_form_save
wait_for_value 2 shape_count || { snapshot failure; fail "saving the circle draft left the shapes '$(shapes)'"; }
grep -q '"project_toolpath_warnings":{' "$state" && fail "the canvas lists warnings before any toolpath"

# 2. The pocket of both shapes.
retry_for 30 open_toolpaths_tab || { snapshot failure; fail "the toolpaths tab did not open: $(cat "$state")"; }
retry_for 30 open_panel || { snapshot failure; fail "the Pocket button did not open the panel: $(cat "$state")"; }
retry_for 30 pick_recent || { snapshot failure; fail "the recent tool was not taken: $(cat "$state")"; }
retry_for 30 press_save || { snapshot failure; fail "Save did not store Pocket 1: the store holds '$(toolpath_names)'"; }
hover 5 5
wait_for_state '"project_toolpath_warning_0":\{' ||
  { snapshot failure; fail "the canvas lists no warning for the circle: $(cat "$state")"; }
grep -q '"project_toolpath_warning_1":{' "$state" && fail "the canvas lists more than the circle's warning"
box=$(box_of project_toolpath_warnings) || fail "no warnings box in the state"
canvas=$(box_of project_canvas) || fail "no canvas in the state"
read -r bx by bw bh <<<"$box"
read -r cx cy cw ch <<<"$canvas"
((bx >= cx && by >= cy && bx + bw <= cx + cw && by + bh <= cy + ch)) ||
  fail "the warnings box ($box) is not on the canvas ($canvas)"
hover 6 6
shot warning

end_session
echo "toolpath warnings test passed: the pocket's skipped circle is listed on the canvas; screenshots in $out"
