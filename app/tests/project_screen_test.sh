#!/usr/bin/env bash
# The project screen's frame, driven like a person would, on a private
# virtual display (Xvfb, 1920 x 1080), with the control positions and the
# frame's facts taken from the test state file (QUARN_TEST_STATE_FILE):
#  1. the fixture project opened from the command line, the window 1400
#     wide: both side panels open (project_1400.png);
#  2. the window 800 wide: both closed (project_800.png);
#  3. 1400 wide again: both open; a click on the left panel's collapse
#     button closes the left one (project_left_closed.png);
#  4. a click on the "Simulate" tab makes it the central tab
#     (project_simulate.png).
# Screenshots are left in OUT_DIR.
#
# usage: project_screen_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Sample Part.quarn-cnc" "$work/Bracket.quarn-cnc"

# The "project" object of the state file as "TAB LEFT RIGHT", e.g. "0 true false".
project_facts() {
  echo "$(state_value project central_tab) $(state_value project left_panel_open) $(state_value project right_panel_open)"
}

# Waits up to 30 s for the project facts to read $1.
facts_are() { [[ $(project_facts 2>/dev/null) == "$1" ]]; }
wait_for_facts() { retry_for 30 facts_are "$1"; }

# The width of a named control, as a whole number.
width_of() {
  local x y width height
  read -r x y width height < <(box_of "$1") && echo "$width"
}

open_project project "$work/Bracket.quarn-cnc"
grep -qF '"title":"Quarn CNC — Bracket"' "$state" || fail "unexpected title: $(cat "$state")"

# Resizes the window to WIDTH x 800 and checks the facts ("TAB LEFT RIGHT")
# and the widths of the left and right panels' controls.
expect_panels() {
  local width=$1 facts=$2 left=$3 right=$4 left_width=$5 right_width=$6
  resize_window "$width" 800
  wait_for_facts "$facts" || fail "$width wide: $(project_facts) (tab left right)"
  wait_for_state "\"$right\":\\{" || fail "$width wide: no $right in $(cat "$state")"
  grep -qF "\"$left\":{" "$state" || fail "$width wide: no $left in $(cat "$state")"
  [[ $(width_of "$right") == "$right_width" && $(width_of "$left") == "$left_width" ]] ||
    fail "$width wide: $left and $right $(width_of "$left") and $(width_of "$right") wide, not $left_width and $right_width"
}

# 1. Wide: both panels open. 0.22 x 1400 = 308 on the right; the
# horizontal toolbar's 204 on the left.
expect_panels 1400 "0 true true" left_panel right_panel 220 324
shot project_1400

# 2. Narrow: both closed.
expect_panels 800 "0 false false" left_panel_collapsed right_panel_collapsed 48 48
shot project_800

# 3. Wide again: both open; the left one closed by its button.
resize_window 1400 800
wait_for_facts "0 true true" || fail "1400 wide again: $(project_facts) (tab left right)"
wait_for_state '"left_panel":\{' || fail "1400 wide again: no open left panel in $(cat "$state")"
click project_left_panel_toggle
wait_for_facts "0 false true" || fail "after the left toggle: $(project_facts) (tab left right)"
shot project_left_closed

# 4. The Simulate tab.
click project_tab_Simulate
wait_for_facts "1 false true" || fail "after the Simulate tab: $(project_facts) (tab left right)"
shot project_simulate

echo "project screen: 4 steps passed"
