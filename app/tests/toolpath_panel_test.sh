#!/usr/bin/env bash
# The toolpath settings panel in the real program on a private virtual
# display (Xvfb, 1920 x 1080), driven like a person would, read through the
# test state file (QUARN_TEST_STATE_FILE):
#  1. "Two Rectangles" opened; Toolpaths › "New Profile Toolpath" opens the
#     panel in the right column with its named controls, among them the
#     title (panel_open.png);
#  2. Escape closes it: the next state file has none of its controls, and
#     with nothing to lose nothing is asked;
#  3. both rectangles selected (Control+A) before a new profile is opened:
#     the form lists them ("View" beside its count) and the canvas keeps
#     them (panel_with_selection.png);
#  4. the recent tool picked, so the toolpath holds unsaved changes; Escape
#     asks "Save changes to this toolpath before closing?" titled "Unsaved
#     changes" (zenity is a stand-in first on PATH that records its
#     arguments and answers from a file): Cancel keeps the panel open
#     (cancel_kept_panel.png), No closes it with no toolpath stored, and,
#     opened again the same way, Yes closes it with "Profile 1" stored;
#  5. opened again, Material › "Edit Material Size" switched to inches and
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
recent_tool=$(recent_end_mill)
write_settings "{\"theme\": \"dark\", \"recent_tools\": [$recent_tool]}"
cp "$fixtures/Two Rectangles.quarn-cnc" "$work/Two Rectangles.quarn-cnc"
shot_frames=2

# The zenity stand-in: appends its arguments, one a line, to zenity.args and
# answers as $work/answer says: "yes" leaves with OK, "no" writes the extra
# button's label and leaves with the status of a closed dialog, anything
# else leaves with the status the program gives Cancel.
mkdir -p "$work/bin"
cat >"$work/bin/zenity" <<STANDIN
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >>"$work/zenity.args"
case \$(cat "$work/answer") in
  yes) exit 0 ;;
  no) echo No; exit 4 ;;
  *) exit "\${ZENITY_CANCEL:-1}" ;;
esac
STANDIN
chmod +x "$work/bin/zenity"
echo cancel >"$work/answer"

right_column() { state_value project right_column; }
# How often the panel asked about its unsaved changes.
asked() {
  local n
  n=$(grep -sxcF -- "--text=Save changes to this toolpath before closing?" "$work/zenity.args")
  echo "${n:-0}"
}
asked_times() { [[ $(asked) == "$1" ]]; }
# The store's names in cut order, comma-separated.
names() {
  python3 -c 'import json, sys; print(",".join(t["name"] for t in json.load(open(sys.argv[1])).get("toolpaths", [])))' \
    "$state" 2>/dev/null
}
names_are() { [[ $(names) == "$1" ]]; }
open_on_selection() {
  hover_over project_canvas
  select_all_shapes
  wait_for_state '"canvas_selected_indices":\[0,1\]' || fail "Control+A selected nothing: $(cat "$state")"
  open_profile_panel
  wait_for_state '"toolpath_selection_view":\{' || { snapshot failure; fail "the form lists no shapes: $(cat "$state")"; }
  grep -qF '"canvas_selected_indices":[0,1]' "$state" || fail "the panel dropped the canvas selection: $(cat "$state")"
}
pick_recent() {
  click toolpath_recent_tool_0
  wait_frames 2
  state_value controls toolpath_tool_details >/dev/null 2>&1
}
escape_on_canvas() {
  hover_over project_canvas
  press_key Escape
}
open_profile_panel() {
  click project_menu_Toolpaths
  click "project_menu_item_New Profile Toolpath"
  wait_for_value toolpath_settings project right_column ||
    fail "the toolpath panel did not open: the right column shows '$(right_column)'"
  wait_for_state '"toolpath_panel_title":\{' || fail "the panel shows no title: $(cat "$state")"
}

PATH="$work/bin:$PATH" open_project toolpath_panel "$work/Two Rectangles.quarn-cnc"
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
[[ $(asked) == 0 ]] || fail "Escape asked about a toolpath with nothing to lose: $(cat "$work/zenity.args")"

# 3. Shapes selected before the panel opens.
open_on_selection
shot panel_with_selection

# 4. Escape with unsaved changes: Cancel, No, then Yes.
retry_for 30 pick_recent || { snapshot failure; fail "the recent tool was not taken: $(cat "$state")"; }
escape_on_canvas
retry_for 30 asked_times 1 || fail "Escape with unsaved changes asked nothing: $(cat "$work/zenity.args" 2>/dev/null)"
grep -qxF -- "--title=Unsaved changes" "$work/zenity.args" || fail "zenity was asked: $(cat "$work/zenity.args")"
grep -qxF -- "--extra-button=No" "$work/zenity.args" || fail "no No button: $(cat "$work/zenity.args")"
wait_frames 3
[[ $(right_column) == toolpath_settings ]] || fail "Cancel closed the panel: '$(right_column)'"
grep -qF '"toolpath_panel_title":{' "$state" || fail "Cancel closed the panel: $(cat "$state")"
shot cancel_kept_panel

echo no >"$work/answer"
escape_on_canvas
wait_for_state_without '"toolpath_panel_title"' || fail "No left the panel open: $(cat "$state")"
[[ $(asked) == 2 ]] || fail "No was not asked once more: $(cat "$work/zenity.args")"
wait_frames 2
[[ -z $(names) ]] || fail "No stored a toolpath: '$(names)'"

echo yes >"$work/answer"
open_on_selection
retry_for 30 pick_recent || { snapshot failure; fail "the recent tool was not taken again: $(cat "$state")"; }
escape_on_canvas
wait_for_state_without '"toolpath_panel_title"' || fail "Yes left the panel open: $(cat "$state")"
[[ $(asked) == 3 ]] || fail "Yes was not asked: $(cat "$work/zenity.args")"
retry_for 30 names_are "Profile 1" || fail "Yes did not store Profile 1: the store holds '$(names)'"

# 5. A unit switch while the panel is open.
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

echo "toolpath panel test passed: the panel opened with its title, Escape closed it, a new profile took the selected shapes, Escape with unsaved changes asked and Cancel, No and Yes did what they say, and it stayed open across a unit switch; screenshots in $out"
