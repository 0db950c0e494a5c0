#!/usr/bin/env bash
# The program's own dialogs, drawn in its window, in the real program on a
# private virtual display with no zenity on its PATH. Each dialog is asked
# for by a click inside a frame and opens between frames:
#  1. "Two Rectangles" opened, both rectangles selected, a new profile
#     given the recent tool and a depth of 3; Escape asks "Save changes to this toolpath
#     before closing?" in the window (unsaved_question.png): Cancel keeps
#     the panel open, and after a second Escape Yes stores "Profile 1" and
#     closes it;
#  2. Toolpaths › "Save toolpaths", then "Save…": the file chooser opens in
#     the window (save_chooser.png); Cancel is reported in the window
#     (save_cancelled.png), and OK leaves the save dialog open;
#  3. Vector Library › "Browse…", a user icon's preview right-clicked,
#     "Delete": "Delete icon" asks in the window (delete_question.png); No
#     keeps the icon file.
# The program runs to the end, and no dialog is reported as asked for
# inside a frame.
# Screenshots are left in OUT_DIR.
#
# usage: dialogs_without_zenity_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
recent_tool=$(recent_end_mill)
write_settings "{\"theme\": \"dark\", \"recent_tools\": [$recent_tool]}"
cp "$fixtures/Two Rectangles.quarn-cnc" "$work/Two Rectangles.quarn-cnc"
icon="$QUARN_DESIGNER_DATA_DIR/vector_library/mine/plate.svg"
mkdir -p "$(dirname "$icon")"
printf '%s' '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect x="1" y="1" width="8" height="8"/></svg>' >"$icon"
shot_frames=2

# The program alone sees a PATH without zenity.
mkdir -p "$work/empty"
real_program=$program
program="$work/without-zenity"
printf '#!/bin/sh\nPATH=%q exec %q "$@"\n' "$work/empty" "$real_program" >"$program"
chmod +x "$program"

right_column() { state_value project right_column; }
names() {
  python3 -c 'import json, sys; print(",".join(t["name"] for t in json.load(open(sys.argv[1])).get("toolpaths", [])))' \
    "$state" 2>/dev/null
}
names_are() { [[ $(names) == "$1" ]]; }
pick_recent() {
  click toolpath_recent_tool_0
  wait_frames 2
  state_value controls toolpath_tool_details >/dev/null 2>&1
}
escape_on_canvas() {
  hover_over project_canvas
  press_key Escape
}
open_project dialogs "$work/Two Rectangles.quarn-cnc"
xdotool windowsize "$window" 1400 900
wait_for_state '"project_menu_Toolpaths":\{' || fail "no Toolpaths menu in the bar: $(cat "$state")"

# 1. The toolpath panel's question.
hover_over project_canvas
select_all_shapes
wait_for_state '"canvas_selected_indices":\[0,1\]' || fail "Control+A selected nothing: $(cat "$state")"
click_control_until project_menu_Toolpaths grep -qE '"project_menu_item_New Profile Toolpath":\{' "$state" ||
  fail "the Toolpaths menu did not open: $(cat "$state")"
click "project_menu_item_New Profile Toolpath"
wait_for_state '"toolpath_panel_title":\{' || fail "the panel did not open: $(cat "$state")"
retry_for 30 pick_recent || { snapshot failure; fail "the recent tool was not taken: $(cat "$state")"; }
# A depth to cut to: a profile that stays on the stock's top is not saved.
retype_field toolpath_finish_depth 3
tap_keys Return
wait_frames 2
escape_on_canvas
wait_for_state '"dialog_button_Cancel":\{' || { snapshot failure; fail "Escape asked nothing: $(cat "$state")"; }
grep -qF '"dialog_button_No":{' "$state" || fail "the question has no No: $(cat "$state")"
shot unsaved_question
click dialog_button_Cancel
wait_for_state '"toolpath_panel_title":\{' || { snapshot failure; fail "Cancel closed the panel: $(cat "$state")"; }
[[ $(right_column) == toolpath_settings ]] || fail "Cancel left the panel: '$(right_column)'"
escape_on_canvas
wait_for_state '"dialog_button_Yes":\{' || { snapshot failure; fail "the second Escape asked nothing: $(cat "$state")"; }
click dialog_button_Yes
wait_for_state_without '"toolpath_panel_title"' || fail "Yes left the panel open: $(cat "$state")"
retry_for 30 names_are "Profile 1" || fail "Yes did not store Profile 1: the store holds '$(names)'"

# 2. The save dialog's file chooser.
click_control_until project_menu_Toolpaths grep -qE '"project_menu_item_Save toolpaths":\{' "$state" ||
  fail "the Toolpaths menu did not open again: $(cat "$state")"
click "project_menu_item_Save toolpaths"
wait_for_state '"dialog_button_Save…":\{' || { snapshot failure; fail "the save dialog did not open: $(cat "$state")"; }
click "dialog_button_Save…"
# (the save dialog itself has a Cancel button too: the chooser is told by
# its Save button)
wait_for_state '"dialog_button_Save":\{' || { snapshot failure; fail "Save… opened no chooser: $(cat "$state")"; }
grep -qF '"dialog_button_Cancel":{' "$state" || fail "the chooser has no Cancel button: $(cat "$state")"
shot save_chooser
click dialog_button_Cancel
# The save reports that it was cancelled, in the window too.
wait_for_state '"dialog_button_OK":\{' || { snapshot failure; fail "no report after Cancel: $(cat "$state")"; }
shot save_cancelled
click dialog_button_OK
wait_for_state '"dialog_button_Save…":\{' || { snapshot failure; fail "the save dialog closed on Cancel: $(cat "$state")"; }
press_key Escape
wait_for_state_without '"dialog_button_Save…":\{' || fail "Escape left the save dialog open"

# 3. The vector library's delete question.
click_control_until "project_menu_Vector Library" grep -qE '"project_menu_item_Browse…":\{' "$state" ||
  fail "the Vector Library menu did not open: $(cat "$state")"
click_control_until "project_menu_item_Browse…" grep -qE '"vector_library_search":\{' "$state" ||
  { snapshot failure; fail "the library dialog did not open: $(cat "$state")"; }
click vector_library_search
type_text "plate" 60
wait_for_state '"vector_library_card_0":\{' || { snapshot failure; fail "no card for the user icon: $(cat "$state")"; }
opened=""
for attempt in 1 2 3 4 5; do
  click vector_library_card_0 3
  if wait_for_state '"vector_library_card_delete":\{'; then
    opened=yes
    break
  fi
  echo "right click $attempt opened no menu yet; again" >&2
done
[[ -n $opened ]] || { snapshot failure; fail "the icon's menu did not open: $(cat "$state")"; }
click vector_library_card_delete
wait_for_state '"dialog_button_No":\{' || { snapshot failure; fail "Delete asked nothing: $(cat "$state")"; }
shot delete_question
click dialog_button_No
wait_for_state '"vector_library_search":\{' || { snapshot failure; fail "the library dialog is gone: $(cat "$state")"; }
[[ -f $icon ]] || fail "No deleted the icon"

kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$out/dialogs.err")"
! grep -q "inside a frame" "$out/dialogs.err" || fail "a dialog was asked for inside a frame: $(cat "$out/dialogs.err")"

echo "dialogs without zenity test passed: the panel's question, the save chooser and the library's delete question opened in the window and did what their buttons say; screenshots in $out"
