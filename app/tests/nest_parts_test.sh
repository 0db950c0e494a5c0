#!/usr/bin/env bash
# The Nest Parts panel in the real program on a private virtual display
# (Xvfb, 1920 x 1080), driven like a person would, with the controls and the
# shape names taken from the test state file (QUARN_TEST_STATE_FILE):
#  1. three rectangles: the toolbar's Nest button opens the panel on all
#     shapes; 2 copies typed, the preview planned, "Nest" leaves six shapes
#     (nest_panel.png, nested.png);
#  2. two hundred circles with quarter turns: while their nest is planned
#     the program keeps drawing, so the state file's frame number keeps
#     rising
#     (nest_planning.png, nest_planned.png).
# Screenshots are left in OUT_DIR.
#
# usage: nest_parts_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Three Rectangles.quarn-cnc" "$work/Three Rectangles.quarn-cnc"

start_nest_panel() {
  xdotool windowsize "$window" 1400 900
  xdotool mousemove --window "$window" 700 5
  wait_frames 2
  xdotool mousemove --window "$window" 701 6
  wait_frames 2
  wait_for_state '"project_tool_Nest":\{' || fail "no Nest button in $(cat "$state")"
  click project_tool_Nest
  wait_for_state '"nest_apply":\{' || fail "the Nest Parts panel did not open: $(cat "$state")"
}

# 1. Three rectangles, two copies each.
open_project nest_three "$work/Three Rectangles.quarn-cnc"
wait_for_shapes "A,B,C" || fail "the fixture's rectangles are not listed: $(shapes)"
start_nest_panel
retype_field nest_copies 2
# The plan for two copies arrives within moments; Nest is enabled then.
scroll_to nest_apply
retry_for 30 state_value_is true controls nest_apply enabled ||
  fail "Nest stayed disabled: $(state_value controls nest_apply 2>/dev/null)"
shot nest_panel
click nest_apply
wait_for_shapes "A,B,C,A 2,B 2,C 2" || fail "after Nest the shapes are '$(shapes)'"
wait_for_state_without '"nest_apply":{' || fail "the Nest Parts panel stayed open"
shot nested
stop_program

# 2. Two hundred circles, planned with copies so that it takes a while.
python3 - "$work/Three Rectangles.quarn-cnc" "$work/Many Circles.quarn-cnc" <<'PY'
import json, sys
project = json.load(open(sys.argv[1]))
project["name"] = "Many Circles"
shapes = []
for i in range(200):
    shapes.append({"name": f"Circle {i + 1}", "layer_index": 0, "vector_group_id": None,
                   "geometry_revision": i + 1, "node_edit_smooth": None,
                   "geometry": {"Circle": {"center_x": (i % 20) * 14.0 - 140.0, "center_y": (i // 20) * 14.0 - 70.0,
                                           "radius": 3.0 + (i % 5), "use_diameter": False,
                                           "start_point_index": 0}}})
project["drawing"]["shapes"] = shapes
project["drawing"]["next_shape_geometry_revision"] = 201
json.dump(project, open(sys.argv[2], "w"))
PY
open_project nest_many "$work/Many Circles.quarn-cnc"
wait_for_state '"shapes":\["Circle 1"' || fail "the circles are not listed: $(head -c 300 "$state")"
start_nest_panel
# Quarter turns: a plan that takes a while.
scroll_to nest_rotation_2
click nest_rotation_2
snapshot nest_planning
# Until the plan has arrived (Nest enabled), every sample sees new frames.
# Sampled every 0.05 s, so that a quick plan is still watched several times.
planning=0
stale=0
previous=$(frame_now)
for _ in $(seq 1 1200); do
  sleep 0.05
  state_value_is true controls nest_apply enabled && break
  now=$(frame_now)
  if [[ -n $now && $now -gt $previous ]]; then
    stale=0
    previous=$now
  else
    stale=$((stale + 1))
    ((stale < 4)) || fail "no frame was drawn for 0.2 s while the nest was planned (frame $now)"
  fi
  planning=$((planning + 1))
done
# A plan that arrives within a few samples leaves little to watch, which is
# no fault of the program.
echo "the nest was planned over $planning samples"
state_value_is true controls nest_apply enabled || fail "the plan for 200 parts did not arrive within a minute"
shot nest_planned

echo "nest parts: 2 steps passed"
