#!/usr/bin/env bash
# The toolpath settings panel's body in the real program on a private
# virtual display, read through the test state file: "Six Squares" (one
# stored profile) opened in each theme; Toolpaths › "New Profile Toolpath"
# opens the panel; at window heights 900 and 400 the Back row and the
# footer are both listed and do not overlap (the footer is under the Back
# row and its scroll body); a click on Back removes the panel in the next
# state file. Screenshots (panel_dark_900.png, panel_dark_400.png and the
# light ones) are left in OUT_DIR for review.
#
# usage: toolpath_panel_body_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
cp "$fixtures/Six Squares.quarn-cnc" "$work/Six Squares.quarn-cnc"
shot_frames=2

right_column() { state_value project right_column; }

# Whether the footer lies wholly below the Back row and the scroll body.
footer_clear() {
  python3 - "$state" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    c = json.load(f)["controls"]
back, footer = c.get("toolpath_panel_back"), c.get("toolpath_panel_footer")
body = c.get("toolpath_panel_body")
if back is None or footer is None or body is None:
    sys.exit(1)
def bottom(r):
    return r["y"] + r["height"]
sys.exit(0 if footer["y"] >= bottom(back) and footer["y"] >= bottom(body) - 0.5 and footer["height"] > 0 else 1)
PY
}

check_theme() {
  local theme=$1
  write_settings "{\"theme\": \"$theme\"}"
  open_project "panel_$theme" "$work/Six Squares.quarn-cnc"
  wait_for_state '"project_menu_Toolpaths":\{' || fail "no Toolpaths menu in the bar: $(cat "$state")"
  click project_menu_Toolpaths
  click "project_menu_item_New Profile Toolpath"
  wait_for_value toolpath_settings project right_column ||
    fail "$theme: the toolpath panel did not open: the right column shows '$(right_column)'"
  local height
  for height in 900 400; do
    resize_window 1400 "$height" 700 5
    wait_for_state '"toolpath_panel_footer":\{' || fail "$theme: no footer at height $height: $(cat "$state")"
    wait_frames 2
    retry_for 10 footer_clear || {
      snapshot "failure_${theme}_$height"
      fail "$theme: the footer overlaps the Back row or the body at height $height: $(cat "$state")"
    }
    shot "panel_${theme}_$height"
  done
  click toolpath_panel_back
  wait_for_state_without '"toolpath_panel_back"' || fail "$theme: Back left the panel open: $(cat "$state")"
  wait_for_state_without '"toolpath_panel_footer"' || fail "$theme: Back left the footer: $(cat "$state")"
  [[ $(right_column) != toolpath_settings ]] || fail "$theme: the right column still shows the panel"
  stop_program
}

check_theme dark
check_theme light

echo "toolpath panel body test passed: Back and the footer stayed apart at heights 900 and 400 in both themes and Back closed the panel; screenshots in $out"
