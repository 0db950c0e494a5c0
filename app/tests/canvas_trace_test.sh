#!/usr/bin/env bash
# Tracing a placed picture from the canvas context menu of the real program
# on a private virtual display. The project holds one raster image, "Photo",
# with a laser image toolpath that stores its pixels (white with a black
# square):
#  1. the image selected and the canvas right-clicked: the menu offers
#     "Trace image…";
#  2. "Trace image…": the trace window opens on the image's picture, shown
#     in two tones (canvas_trace_window.png);
#  3. "Trace": the window closes and the square's outline is one more shape,
#     "Photo trace", selected (canvas_traced.png).
# Screenshots are left in OUT_DIR.
#
# usage: canvas_trace_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
python3 - "$fixtures/Six Squares.quarn-cnc" "$work/Photo Trace.quarn-cnc" <<'PY'
import json, sys
project = json.load(open(sys.argv[1]))
shape = project["drawing"]["shapes"][0]
shape["name"] = "Photo"
shape["vector_group_id"] = None
shape["geometry"] = {"RasterImage": {"min_x": -40, "min_y": -20, "width": 80, "height": 40, "opacity": 1.0}}
project["drawing"]["shapes"] = [shape]
# 64 × 32 pixels, bottom row first: white with a black 32 × 16 square.
w, h = 64, 32
luma = [0 if 16 <= x < 48 and 8 <= y < 24 else 255 for y in range(h) for x in range(w)]
toolpath = next(iter(project["toolpaths"].values()))
toolpath["name"] = "Image 1"
toolpath["shape_indices"] = [0]
toolpath["laser_ui_operation"] = "Image"
toolpath["laser_raster_world_bounds"] = [-40, -20, 40, 20]
toolpath["laser_raster_image"] = {"width": w, "height": h, "luma": luma}
project["toolpaths"] = {"Image 1": toolpath}
project["name"] = "Photo Trace"
json.dump(project, open(sys.argv[2], "w"))
PY

selected_shape_is() { state_value_is "$1" selection shape; }
menu_offers_trace() { grep -qF '"canvas_menu_item_Trace image…":{' "$state"; }
trace_window_open() { grep -qF '"dialog_button_Trace":{' "$state"; }

open_project canvas_trace "$work/Photo Trace.quarn-cnc"
resize_window 1400 900 700 5
wait_for_value 1 shape_count || fail "the image is not listed: $(cat "$state")"

# 1. The image selected, then the menu of a right click on it.
for _ in 1 2 3 4 5; do
  control_key a
  retry_for 3 selected_shape_is 0 && break
done
selected_shape_is 0 || { snapshot failure; fail "Control+A did not select the image"; }
at=$(world_to_window 0 0)
for _ in 1 2 3 4 5; do
  click_at ${at} 3
  retry_for 3 menu_offers_trace && break
done
menu_offers_trace || { snapshot failure; fail "the canvas menu offers no Trace image…: $(cat "$state")"; }

# 2. Trace image…
for _ in 1 2 3; do
  menu_offers_trace && click "canvas_menu_item_Trace image…"
  retry_for 5 trace_window_open && break
done
trace_window_open || { snapshot failure; fail "the trace window did not open: $(cat "$state")"; }
wait_frames 6
shot canvas_trace_window

# 3. Trace.
for _ in 1 2 3; do
  trace_window_open && click dialog_button_Trace
  retry_for 60 state_value_is 2 shape_count && break
done
state_value_is 2 shape_count || { snapshot failure; fail "the trace added no shape: $(cat "$state")"; }
wait_for_state_without '"dialog_button_Trace":{' || fail "the trace window stayed open: $(cat "$state")"
[[ $(state_value shapes) == "Photo,Photo trace" ]] || fail "the shapes are '$(state_value shapes)'"
wait_frames 2
shot canvas_traced

echo "canvas trace: Trace image… of the menu opened the window on the image, and its square became \"Photo trace\""
