#!/usr/bin/env bash
# The sheets of a two-sheet project ("Top" and "Lid") in the real program on
# a private virtual display (Xvfb, 1920 x 1080), driven like a person would,
# with the controls found through the test state file (QUARN_TEST_STATE_FILE):
#  1. the state lists both sheets, "Top" active, and a row for each in the
#     right column's sheets block;
#  2. a click on the second row makes "Lid" the active sheet;
#  3. a double-click on that row opens the rename field; a new name and
#     Return rename the sheet;
#  4. a click on the first row switches back;
#  5. a right click on the canvas opens its menu (canvas_menu.png);
#  6. with "All" on, the other sheet shows beside the active one
#     (all_sheets.png).
# Screenshots are left in OUT_DIR.
#
# usage: sheets_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Two Sheets.quarn-cnc" "$work/Two Sheets.quarn-cnc"

# The sheets as the state has them: "NAME,NAME|ACTIVE".
sheets() { echo "$(state_value sheets names)|$(state_value sheets active)"; }
sheets_are() { [[ $(sheets 2>/dev/null) == "$1" ]]; }

# Waits until the sheets read as expected, or fails with what they are.
expect_sheets() {
  retry_for 20 sheets_are "$1" || { snapshot failure; fail "expected $1: the sheets are $(sheets)"; }
}

open_project sheets "$work/Two Sheets.quarn-cnc"

# 1. Both sheets, "Top" active, a row each.
expect_sheets "Top,Lid|0"
wait_for_state '"project_sheet_row_0":\{' || fail "no row for the first sheet: $(cat "$state")"
wait_for_state '"project_sheet_row_1":\{' || fail "no row for the second sheet: $(cat "$state")"
snapshot sheets_block

# 2. A click on the second row switches to it.
click project_sheet_row_1
expect_sheets "Top,Lid|1"

# 3. A double-click on it opens the rename field; type and Return.
hover_over project_sheet_row_1
xdotool click --repeat 2 --delay 60 --window "$window" 1
wait_for_state '"project_sheet_rename":\{' || fail "no rename field after a double-click: $(cat "$state")"
wait_frames 2
# Emptied with End and Backspace: a Control chord sent to one window can
# come back through the input method as a plain "a" once Control is up.
tap_keys End
tap_keys BackSpace 8
type_text "Back panel" 40
press_key Return
expect_sheets "Top,Back panel|1"
snapshot renamed

# 4. A click on the first row switches back.
click project_sheet_row_0
expect_sheets "Top,Back panel|0"

# 5. A right click on the canvas opens its menu.
click project_canvas 3
wait_frames 1
wait_for_state '"canvas_menu_item_Export all vectors":\{' || fail "the canvas menu did not open: $(cat "$state")"
snapshot canvas_menu
press_key Escape

# 6. "All" off and on again: the other sheet shows beside this one once F
# has fitted them all into the view.
click project_sheets_all
wait_for_state_without '"sheets_view_label_1"' || fail "the other sheet still shows with All off"
click project_sheets_all
hover_over project_canvas
press_key f
wait_frames 1
wait_for_state '"sheets_view_label_1":\{' || fail "no label of the other sheet with All on: $(cat "$state")"
hover 5 5
shot all_sheets

echo "sheets test passed: two rows, a click switched, a double-click renamed, the canvas menu opened and All showed the other sheet; screenshots in $out"
