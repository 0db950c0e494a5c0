#!/usr/bin/env bash
# The raster image editor and the New Arc panel in the real program on a
# private virtual display, driven like a person would, with the controls,
# the shapes and the undo steps taken from the test state file; the project
# holds one placed image:
#  1. Control+A selects the image and opens its editor; the opacity slider
#     dragged by the pointer over many frames makes one undo step
#     (raster_opacity.png), and one Control+Z takes it back;
#  2. the toolbar's Arc button opens "New Arc"; "Set Start Point" at
#     (0, 0), "Set End Point" at (10, 0) and "Create Arc" with the bulge
#     point (5, 5) typed into the fields add "Arc 2" (arc_created.png).
# Screenshots are left in OUT_DIR.
#
# usage: arc_raster_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
python3 - "$fixtures/One Rectangle.quarn-cnc" "$work/Photo Plate.quarn-cnc" <<'PY'
import json, sys
project = json.load(open(sys.argv[1]))
shape = project["drawing"]["shapes"][0]
shape["name"] = "Photo"
shape["geometry"] = {"RasterImage": {"min_x": -40, "min_y": -20, "width": 80, "height": 40, "opacity": 1.0}}
project["name"] = "Photo Plate"
json.dump(project, open(sys.argv[2], "w"))
PY

undo_steps() { state_value undo_steps; }
selected_shape_is() { state_value_is "$1" selection shape; }

# Empties the named field and types TEXT into it.
retype() {
  click "$1"
  wait_frames 2
  tap_keys BackSpace 8
  type_text "$2" 60
}

open_project arc_raster "$work/Photo Plate.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"project_tool_Arc":\{' || fail "no Arc button in $(cat "$state")"
wait_for_value 1 shape_count || fail "the image is not listed: $(cat "$state")"

# 1. The opacity slider dragged, then Control+Z.
for tries in 1 2 3 4 5; do
  control_key a
  retry_for 3 selected_shape_is 0 && grep -qF '"raster_opacity":{' "$state" && break
done
grep -qF '"raster_opacity":{' "$state" || { snapshot failure; fail "Control+A did not open the image's editor"; }
steps_before=$(undo_steps)
read -r sx sy sw sh < <(box_of raster_opacity)
y=$((sy + sh / 2))
hover $((sx + sw - 3)) "$y"
xdotool mousedown --window "$window" 1
wait_frames 2
for step in $(seq 1 25); do
  hover $((sx + sw - 3 - step * sw / 30)) "$y"
done
xdotool mouseup --window "$window" 1
wait_frames 3
retry_for 10 undo_steps_above "$steps_before" || { snapshot failure; fail "the slider drag changed nothing"; }
[[ $(undo_steps) == $((steps_before + 1)) ]] ||
  fail "the slider drag took $(( $(undo_steps) - steps_before )) undo steps, not one"
shot raster_opacity
control_key z
wait_for_value "$steps_before" undo_steps || fail "one Control+Z left $(undo_steps) undo steps, not $steps_before"

# 2. An arc from typed points.
click project_tool_Arc
wait_for_state '"arc_set_start":\{' || fail "the arc panel did not open: $(cat "$state")"
click arc_set_start
wait_for_state '"arc_set_end":\{' || fail "Set Start Point at (0, 0) set no point: $(cat "$state")"
retype arc_input_x 10
click arc_set_end
wait_for_state '"arc_create":\{' || fail "Set End Point at (10, 0) set no point: $(cat "$state")"
retype arc_input_x 5
retype arc_input_y 5
click arc_create
wait_for_state '"Arc 2"' || { snapshot failure; fail "Create Arc added no arc: $(cat "$state")"; }
wait_for_value 2 shape_count || fail "the drawing does not hold the image and the arc: $(cat "$state")"
shot arc_created

echo "arc and raster editors: 2 steps passed"
