#!/usr/bin/env bash
# Saving from the toolpath settings panel in the real program on a private
# virtual display, read through the test state file. The settings hold one
# recent tool (a 6 mm end mill); "One Rectangle" opens with no toolpaths.
# The Toolpaths tab's "Profile" button opens a new profile, the recent tool
# is picked, the rectangle selected by Control+A and Save clicked (each
# again until it takes): the store then
# holds "Profile 1", the tab shows its row and the panel is closed
# (saved.png). A SIGTERM right after ends the program with status 0 while
# the save's background work may still run.
#
# usage: toolpath_panel_save_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
cp "$fixtures/One Rectangle.quarn-cnc" "$work/One Rectangle.quarn-cnc"
shot_frames=2

recent_tool=$(recent_end_mill)
write_settings "{\"theme\": \"dark\", \"recent_tools\": [$recent_tool]}"

saved() { [[ $(toolpath_names) == "Profile 1" ]] && ! grep -q '"toolpath_panel_save":{' "$state"; }

open_toolpaths_tab() {
  click_toolpaths_tab || return 1
  wait_for_state '"toolpaths_toolbar_profile":\{'
}
open_panel() {
  click toolpaths_toolbar_profile
  wait_for_state '"toolpath_recent_tool_0":\{'
}
press_save() {
  save_panel_with_all_shapes
  saved
}

open_project save "$work/One Rectangle.quarn-cnc"
retry_for 30 open_toolpaths_tab || { snapshot failure; fail "the toolpaths tab did not open: $(cat "$state")"; }
[[ -z $(toolpath_names) ]] || fail "the project should start without toolpaths, it holds $(toolpath_names)"
retry_for 30 open_panel || { snapshot failure; fail "the Profile button did not open the panel: $(cat "$state")"; }
retry_for 30 pick_recent_tool || { snapshot failure; fail "the recent tool was not taken: $(cat "$state")"; }
retry_for 30 press_save || { snapshot failure; fail "Save did not store Profile 1: the store holds '$(toolpath_names)'"; }
wait_for_state '"toolpath_row_Profile 1":\{' || { snapshot failure; fail "the tab shows no row for Profile 1"; }
shot saved

# Ended at once: a warm-up still running is cancelled and joined.
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=""
[[ $status == 0 ]] || fail "the program ended with status $status after SIGTERM: $(tail -5 "$out/save.err")"

end_session
echo "toolpath panel save test passed: Profile 1 stored and listed, SIGTERM ended with 0; screenshots in $out"
