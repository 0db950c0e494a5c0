#!/usr/bin/env bash
# The guidelines panel of a plate with 60 guidelines, in the real program on
# a private virtual display, found through the test state file: the
# guideline tool opens the panel; its rows scroll in their own area, which
# ends inside the window; scrolling the wheel over the rows brings the last
# guideline into that area while the heading's lock-all row stays where it
# was (guidelines_top.png, guidelines_scrolled.png). Screenshots are left in
# OUT_DIR.
#
# usage: guidelines_panel_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
python3 - "$fixtures/Ruler Plate.quarn-cnc" "$work/Guides.quarn-cnc" <<'PY'
import json, sys
project = json.load(open(sys.argv[1]))
project["guidelines"] = [
    {"name": f"Guide {i + 1}", "start_x": -90.0 + 3.0 * i, "start_y": -50.0,
     "end_x": -90.0 + 3.0 * i, "end_y": 50.0, "locked": False}
    for i in range(60)
]
json.dump(project, open(sys.argv[2], "w"), indent=2)
PY

open_project guidelines_panel "$work/Guides.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"project_tool_Guideline":\{' || fail "no Guideline button in $(cat "$state")"
click project_tool_Guideline
wait_for_state '"guideline_lock_59":\{' || fail "the 60th guideline has no row: $(cat "$state")"
wait_frames 3
shot guidelines_top
lock_all_before=$(box_of guidelines_lock_all)
read -r _ last_y _ _ <<<"$(box_of guideline_lock_59)"
((last_y > 900)) || fail "60 rows fit in the window; the test needs more"

# The wheel over the rows scrolls them, not the panel: the last row comes
# into view and the lock-all row stays where it was.
at=$(centre_of guideline_lock_10)
for _ in $(seq 1 30); do
  xdotool mousemove --window "$window" "${at% *}" "${at#* }"
  wait_frames 1
  xdotool click --window "$window" 5
  wait_frames 2
  read -r _ last_y _ last_h <<<"$(box_of guideline_lock_59)"
  ((last_y + last_h <= 900)) && break
done
[[ $(box_of guidelines_lock_all) == "$lock_all_before" ]] ||
  fail "the lock-all row moved from $lock_all_before to $(box_of guidelines_lock_all)"
box=$(box_of guideline_rows) || fail "the guideline rows have no scroll area"
read -r _ rows_y _ rows_h <<<"$box"
((rows_y + rows_h <= 900)) || fail "the rows' area runs off the window: $box"
((last_y >= rows_y && last_y + last_h <= rows_y + rows_h)) ||
  fail "the last guideline did not scroll into the rows' area: $(box_of guideline_lock_59), area $box"
shot guidelines_scrolled

echo "guidelines panel test passed: 60 rows scroll under a fixed lock-all row; screenshots in $out"
