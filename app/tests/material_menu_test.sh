#!/usr/bin/env bash
# The Material and Help menus, driven like a person would, on a private
# virtual display (Xvfb, 1920 x 1080), with the control positions taken from
# the test state file (QUARN_TEST_STATE_FILE):
#  1. the fixture project opened from the command line; "Material" opened at
#     its control "project_menu_Material" and "Edit Material Size" chosen;
#  2. 5080.5 typed as the width: the state reports "dialog_button_Save" as
#     not enabled (material_limit.png shows the message);
#  3. Escape closes the popup; the home position and reference point
#     popups are opened the same way (home_position.png, reference_point.png)
#     and closed by Escape;
#  4. Help › "Show Hotkeys" in the dark theme (hotkeys_dark.png), closed,
#     then View › "App theme" › "Light" and the same window again
#     (hotkeys_light.png).
# Screenshots are left in OUT_DIR.
#
# usage: material_menu_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Sample Part.quarn-cnc" "$work/Bracket.quarn-cnc"
shot_frames=2

open_project program "$work/Bracket.quarn-cnc"
xdotool windowsize "$window" 1400 800
wait_for_state '"project_menu_Material":\{' || fail "no Material menu in the bar: $(cat "$state")"

# 1. Material › Edit Material Size.
click project_menu_Material
click "project_menu_item_Edit Material Size"
wait_for_state '"dialog_field_width":\{' || fail "the material popup did not open: $(cat "$state")"
state_value_is true controls dialog_button_Save enabled || fail "Save is not enabled for the project's own size"

# 2. The width typed over.
click dialog_field_width
# The old text removed key by key: a select-all can land between frames.
xdotool key --window "$window" End
wait_frames 1
for _ in 1 2 3 4 5 6 7 8; do
  xdotool key --window "$window" BackSpace
  wait_frames 1
done
type_text "5080.5" 60
retry_for 10 state_value_is false controls dialog_button_Save enabled ||
  fail "Save stayed enabled after 5080.5: $(cat "$state")"
shot material_limit

# 3. Escape closes it.
xdotool key --window "$window" Escape
wait_for_state_without '"dialog_field_width"' || fail "Escape left the popup open: $(cat "$state")"

# The home position and reference point popups, each closed by Escape.
click project_menu_Material
click "project_menu_item_Edit Home & Safe Position"
wait_for_state '"dialog_field_plunge_height":\{' || fail "the home position popup did not open: $(cat "$state")"
shot home_position
xdotool key --window "$window" Escape
wait_for_state_without '"dialog_field_plunge_height"' || fail "Escape left the home popup open"
click project_menu_Material
click "project_menu_item_Edit Reference Point"
wait_for_state '"dialog_reference_picker":\{' || fail "the reference point popup did not open: $(cat "$state")"
shot reference_point
xdotool key --window "$window" Escape
wait_for_state_without '"dialog_reference_picker"' || fail "Escape left the reference point popup open"

# 4. The keyboard shortcuts in both themes.
click project_menu_Help
click "project_menu_item_Show Hotkeys"
wait_for_state '"hotkeys_scroll":\{' || fail "the shortcuts window did not open: $(cat "$state")"
shot hotkeys_dark
click dialog_button_Close
wait_for_state_without '"hotkeys_scroll"' || fail "Close left the shortcuts open"

click project_menu_View
click "project_menu_item_App theme"
click project_menu_item_Light
wait_for_state '"theme":"light"' || fail "the theme did not change: $(cat "$state")"
click project_menu_Help
click "project_menu_item_Show Hotkeys"
wait_for_state '"hotkeys_scroll":\{' || fail "the shortcuts window did not open again"
shot hotkeys_light

echo "material menu: 5080.5 disabled Save, Escape closed the popup, shortcuts shown in both themes"
