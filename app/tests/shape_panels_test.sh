#!/usr/bin/env bash
# The polyline, star and arc panels in the real program on a private
# virtual display, driven like a person would, read through the test state
# file; the project starts empty:
#  1. the toolbar's Polyline button opens "Polyline Creation"; (0, 0) typed
#     into its X and Y cells and "Set Start Point", then End X/Y with
#     (40, 0) and (40, 30) typed into the same cells and "Add Point" each,
#     and "Finish Polyline" add "Polyline 1" of 3 points;
#  2. the toolbar's Star button opens "New Star"; centre (80, 0) and outer
#     radius 15 typed and Save Changes add "Star 1"; a click on its top tip
#     opens the star editor (star_editor.png);
#  3. an arc from (10, 20) to (30, 20) through (20, 30) typed into the New
#     Arc panel; a click on its top opens the arc editor (arc_editor.png);
#     20 typed into its radius cell and Update make its radius 20.
# Screenshots are left in OUT_DIR.
#
# usage: shape_panels_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
write_empty_plate

# Prints KEY ("kind", "name", "points" or "radius", rounded) of shape
# INDEX as the state file lists it.
shape_detail() {
  python3 - "$state" "$1" "$2" <<'PY'
import json, sys
details = json.load(open(sys.argv[1])).get("shape_details", [])
index = int(sys.argv[2])
if index >= len(details):
    sys.exit(1)
value = details[index][sys.argv[3]]
print(round(value) if isinstance(value, float) else value)
PY
}
shape_detail_is() { [[ $(shape_detail "$2" "$3" 2>/dev/null) == "$1" ]]; }

# Clicks the named field, empties it and types TEXT.
replace_text() {
  click "$1"
  wait_frames 2
  tap_keys BackSpace 10
  type_text "$2" 20
}

# Clicks the named button until the control named WANT shows up.
click_until() {
  local tries
  for tries in 1 2 3 4 5; do
    click "$1"
    retry_for 3 grep -qF "\"$2\":{" "$state" && return 0
  done
  snapshot failure
  fail "$1 did not bring up $2: $(cat "$state")"
}

# Clicks the named control until the command after it succeeds, while the
# control is still listed (a click that took effect may remove it).
click_until_done() {
  local name=$1 tries
  shift
  for tries in 1 2 3 4 5; do
    "$@" && return 0
    grep -qF "\"$name\":{" "$state" && click "$name"
    retry_for 3 "$@" && return 0
  done
  return 1
}

# Clicks world point X Y until the shape INDEX is selected and the control
# named WANT shows up.
open_editor_at() {
  local tries
  for tries in 1 2 3 4 5; do
    hover_world "$1" "$2"
    press_button
    retry_for 3 state_value_is "$3" selection shape && grep -qF "\"$4\":{" "$state" && return 0
  done
  snapshot failure
  fail "a click at ($1, $2) did not open the editor of shape $3: $(cat "$state")"
}

open_project shape_panels "$work/Empty Plate.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"project_tool_Polyline":\{' || fail "no Polyline button in $(cat "$state")"
wait_for_value 0 shape_count || fail "the project is not empty: $(cat "$state")"

# 1. A polyline typed point by point.
click_until project_tool_Polyline polyline_set_start
replace_text polyline_x 0
replace_text polyline_y 0
click_until polyline_set_start polyline_mode_end
click_until polyline_mode_end polyline_add_point
grep -qF '"polyline_end_x":{' "$state" || click_until polyline_mode_end polyline_end_x
replace_text polyline_x 40
replace_text polyline_y 0
click_until polyline_add_point polyline_point_row_1
replace_text polyline_x 40
replace_text polyline_y 30
click_until polyline_add_point polyline_point_row_2
click_until_done polyline_finish shape_detail_is "Polyline 1" 0 name || { snapshot failure; fail "Finish added no polyline: $(cat "$state")"; }
shape_detail_is Polyline 0 kind || fail "the new shape is a $(shape_detail 0 kind), not a polyline"
shape_detail_is 3 0 points || fail "the polyline has $(shape_detail 0 points) points, not 3"

# 2. A star typed into New Star, then opened in its editor.
click_until project_tool_Star star_outer_radius
replace_text shape_x 80
replace_text star_outer_radius 15
click_until_done shape_form_save shape_detail_is "Star 1" 1 name || { snapshot failure; fail "New Star added no star: $(cat "$state")"; }
open_editor_at 80 15 1 star_inner_percent
shot star_editor

# 3. An arc typed into New Arc, opened and given radius 20.
click_until project_tool_Arc arc_set_start
replace_text arc_input_x 10
replace_text arc_input_y 20
click_until arc_set_start arc_set_end
replace_text arc_input_x 30
replace_text arc_input_y 20
click_until arc_set_end arc_create
replace_text arc_input_x 20
replace_text arc_input_y 30
click_until_done arc_create shape_detail_is Arc 2 kind || { snapshot failure; fail "Create Arc added no arc: $(cat "$state")"; }
shape_detail_is 10 2 radius || fail "the new arc's radius is $(shape_detail 2 radius), not 10"
open_editor_at 20 30 2 arc_update
shot arc_editor
replace_text arc_radius 20
click_until_done arc_update shape_detail_is 20 2 radius || { snapshot failure; fail "Update left the radius at $(shape_detail 2 radius)"; }

echo "shape panels: 3 steps passed"
