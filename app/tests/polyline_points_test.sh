#!/usr/bin/env bash
# A long polyline draft in the real program on a private virtual display:
# the toolbar's Polyline button opens "Polyline Creation" and points are
# clicked on the canvas one by one. Once the "Current Points" list has
# reached its height of 150 points it scrolls, so more points leave the
# list's height and the place of "Finish Polyline" as they were
# (long_draft.png). The project starts empty.
# Screenshots are left in OUT_DIR.
#
# usage: polyline_points_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
write_empty_plate

# The rounded VALUE ("y" or "height") of the named control.
control_value() { state_value -r controls "$1" "$2"; }

# Clicks point N of a zigzag on the canvas until row N of the list shows.
add_point() {
  local n=$1 tries x y
  x=$(((n % 10) * 8 - 40))
  y=$(((n / 10) * 12 - 15 + (n % 2) * 6))
  for tries in 1 2 3; do
    hover_world "$x" "$y"
    press_button
    retry_for 3 grep -qF "\"polyline_point_row_$n\":{" "$state" && return 0
  done
  snapshot failure
  fail "a click at ($x, $y) did not add point $((n + 1)): $(cat "$state")"
}

open_project polyline_points "$work/Empty Plate.quarn-cnc"
wait_for_state '"project_tool_Polyline":\{' || fail "no Polyline button in $(cat "$state")"
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
for tries in 1 2 3 4 5; do
  click project_tool_Polyline
  retry_for 3 grep -qF '"polyline_status":{' "$state" && break
done
grep -qF '"polyline_status":{' "$state" || fail "the Polyline button opened no Polyline Creation panel: $(cat "$state")"

# Nine points fill more than 150 points of rows.
for n in $(seq 0 8); do add_point "$n"; done
wait_frames 2
list=$(control_value polyline_points_list height) || fail "no points list in the state"
finish=$(control_value polyline_finish y) || fail "no Finish Polyline button in the state"
((list <= 150)) || fail "the points list is $list high with 9 points"

# Four more: the list keeps its height and the button its place.
for n in $(seq 9 12); do add_point "$n"; done
wait_frames 2
shot long_draft
now_list=$(control_value polyline_points_list height) || fail "no points list in the state"
now_finish=$(control_value polyline_finish y) || fail "no Finish Polyline button in the state"
((now_list == list)) || fail "the points list grew from $list to $now_list with 13 points"
((now_finish == finish)) || fail "Finish Polyline moved from y $finish to y $now_finish with 13 points"

echo "polyline points test passed: 13 points in a list $list high, Finish Polyline stayed at y $finish; screenshot in $out"
