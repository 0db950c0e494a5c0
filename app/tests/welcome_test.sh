#!/usr/bin/env bash
# The welcome and new-project screens, driven like a person would, on a
# private virtual display (Xvfb, 1920 x 1080), with the control positions
# taken from the test state file (QUARN_TEST_STATE_FILE):
#  1. dark theme, two recent projects of which one is deleted while the
#     program runs: both rows listed, a screenshot (welcome_dark.png), then a
#     click on the missing one's row leaves the welcome screen in place;
#  2. a click on the "New CNC Project" card shows the new-project screen
#     (new_project_dark.png); "Create project" opens the project screen
#     titled "Quarn CNC — Untitled";
#  3. a fresh start in the light theme (welcome_light.png,
#     new_project_light.png after the card); Cancel, and Escape, lead back
#     to the welcome screen; a click on the existing recent project opens
#     it: "Quarn CNC — Bracket";
#  4. "Light" in the appearance tabs switches the theme and writes
#     "theme": "light" into the settings.
# Screenshots are left in OUT_DIR.
#
# usage: welcome_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
program_timeout=90

# Two projects, both in the recent list (newest first: Bracket, then Gone).
mkdir -p "$work/Parts" "$out/config"
cp "$fixtures/Sample Part.quarn-cnc" "$work/Parts/Bracket.quarn-cnc"
cp "$fixtures/Sample Part.quarn-cnc" "$work/Parts/Gone.quarn-cnc"
write_recent() {
  printf '[{"path": "%s", "name": "Bracket"}, {"path": "%s", "name": "Gone"}]' \
    "$work/Parts/Bracket.quarn-cnc" "$work/Parts/Gone.quarn-cnc" >"$out/config/recent_projects.json"
}

# Starts the program with the test state file and waits for its third frame.
start() {
  start_with_state "$@"
  wait_for_state '"frame":[3-9]' || fail "$1: no test state"
}

# 1. Dark theme, one recent file gone while the program runs.
write_recent
write_settings '{"theme": "dark"}'
start dark
grep -qF '"screen":"welcome"' "$state" || fail "dark: not on the welcome screen: $(cat "$state")"
grep -qF '"welcome_recent_row_1"' "$state" || fail "dark: the second recent row is missing: $(cat "$state")"
rm "$work/Parts/Gone.quarn-cnc"
xdotool mousemove --window "$window" 5 5
shot welcome_dark
click welcome_recent_row_1
wait_frames 2
wait_for_state '"screen":"welcome"' || fail "dark: a missing file's row left the welcome screen"

# 2. The card, then Create project.
click welcome_new_cnc_project
wait_for_state '"screen":"new_project"' || fail "card: the new-project screen did not show: $(cat "$state")"
wait_for_state '"new_project_create"' || fail "card: no Create project button: $(cat "$state")"
shot new_project_dark
click new_project_create
wait_for_state '"screen":"project","title":"Quarn CNC — Untitled"' ||
  fail "create: the project screen did not show: $(cat "$state")"
stop_program

# 3. Light theme: the existing recent project opens from its row.
write_recent
write_settings '{"theme": "light"}'
start light
grep -qF '"theme":"light"' "$state" || fail "light: the theme was not light: $(cat "$state")"
shot welcome_light
click welcome_new_cnc_project
wait_for_state '"screen":"new_project"' || fail "light card: the new-project screen did not show"
wait_for_state '"new_project_cancel"' || fail "light card: no Cancel button"
shot new_project_light
click new_project_cancel
wait_for_state '"screen":"welcome"' || fail "cancel: the welcome screen did not come back"
wait_frames 1
click welcome_new_cnc_project
wait_for_state '"screen":"new_project"' || fail "light card again: the new-project screen did not show"
press_key Escape
wait_for_state '"screen":"welcome"' || fail "escape: the welcome screen did not come back"
wait_frames 1
click welcome_recent_row_0
wait_for_state '"screen":"project","title":"Quarn CNC — Bracket"' ||
  fail "recent: the project did not open: $(cat "$state")"
stop_program

# 4. The appearance tabs.
write_settings '{"theme": "dark"}'
start tabs
click welcome_theme_Light
wait_for_state '"theme":"light"' || fail "tabs: Light was not applied: $(cat "$state")"
stop_program
grep -qE '"theme": *"light"' "$out/config/settings.json" || fail "tabs: the settings hold $(cat "$out/config/settings.json")"

echo "welcome test passed: recent rows (existing and missing), card to the new-project form, Create project, Cancel and Escape, a recent project opened, Light chosen and saved; screenshots in $out"
