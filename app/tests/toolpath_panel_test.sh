#!/usr/bin/env bash
# The toolpath settings panel in the real program on a private virtual
# display (Xvfb, 1920 x 1080), driven like a person would, read through the
# test state file (QUARN_TEST_STATE_FILE):
#  1. "Two Rectangles" opened; Toolpaths › "New Profile Toolpath" opens the
#     panel in the right column with its named controls, among them the
#     title (panel_open.png);
#  2. Escape closes it: the next state file has none of its controls;
#  3. opened again, Material › "Edit Material Size" switched to inches and
#     saved while the panel is open: the canvas scale grows about 25.4
#     times and the panel stays open with its title (panel_in_inches.png).
# Screenshots are left in OUT_DIR.
#
# usage: toolpath_panel_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Two Rectangles.quarn-cnc" "$work/Two Rectangles.quarn-cnc"
shot_frames=2
program_timeout=200

right_column() { state_value project right_column; }
open_profile_panel() {
  click project_menu_Toolpaths
  click "project_menu_item_New Profile Toolpath"
  wait_for_value toolpath_settings project right_column ||
    fail "the toolpath panel did not open: the right column shows '$(right_column)'"
  wait_for_state '"toolpath_panel_title":\{' || fail "the panel shows no title: $(cat "$state")"
}

open_project toolpath_panel "$work/Two Rectangles.quarn-cnc"
wait_for_state '"project_menu_Toolpaths":\{' || fail "no Toolpaths menu in the bar: $(cat "$state")"

# 1. A new profile.
open_profile_panel
wait_for_state '"toolpath_panel_back":\{' || fail "the panel shows no Back: $(cat "$state")"
shot panel_open

# 2. Escape closes it.
hover_over project_canvas
press_key Escape
wait_for_state_without '"toolpath_panel_title"' || fail "Escape left the panel open: $(cat "$state")"
wait_for_state_without '"toolpath_panel_back"' || fail "Escape left the Back button: $(cat "$state")"
[[ $(right_column) != toolpath_settings ]] || fail "the right column still shows the panel"

# 3. A unit switch while the panel is open.
open_profile_panel
scale_mm=$(state_value canvas scale) || fail "no canvas scale: $(cat "$state")"
click project_menu_Material
click "project_menu_item_Edit Material Size"
wait_for_state '"dialog_unit_inch":\{' || fail "the material popup did not open: $(cat "$state")"
click dialog_unit_inch
wait_frames 2
click dialog_button_Save
wait_for_state_without '"dialog_unit_inch"' || fail "Save left the material popup open: $(cat "$state")"
scale_grew() {
  python3 -c 'import sys; sys.exit(0 if float(sys.argv[2]) > 20 * float(sys.argv[1]) else 1)' \
    "$scale_mm" "$(state_value canvas scale)"
}
retry_for 20 scale_grew || fail "the project did not switch to inches: scale $scale_mm, now $(state_value canvas scale)"
wait_frames 2
[[ $(right_column) == toolpath_settings ]] || fail "the unit switch closed the panel: '$(right_column)'"
wait_for_state '"toolpath_panel_title":\{' || fail "the panel lost its title: $(cat "$state")"
shot panel_in_inches

echo "toolpath panel test passed: the panel opened with its title, Escape closed it, and it stayed open across a unit switch; screenshots in $out"
