#!/usr/bin/env bash
# The toolpath settings panel's "Applied to" rows and laser groups in the
# real program on a private virtual display, read through the test state
# file:
#  1. "Three Rectangles" opens; Control+A selects all three and Toolpaths ›
#     "New Profile Toolpath" opens the panel with one row a shape
#     ("toolpath_vector_row_{shape index}"); the third row is dragged onto
#     the first with xdotool and the next state file lists the rows top to
#     bottom as 2, 0, 1 (rows.png shows them);
#  2. the same drawing with a stored laser Line and a stored Fill (the
#     program cannot open a laser project, so the operations sit in a CNC
#     project): the Line's panel lists "laser_kerf" and the
#     "toolpath_laser_tabs_group"; the Fill's lists neither (line.png,
#     fill.png).
#
# usage: toolpath_vector_rows_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
shot_frames=2
cp "$fixtures/Three Rectangles.quarn-cnc" "$work/Three Rectangles.quarn-cnc"
lasers="$work/Laser Operations.quarn-cnc"

# Three Rectangles with a laser Line and a laser Fill on all three shapes.
python3 - "$fixtures/Three Rectangles.quarn-cnc" "$fixtures/Six Squares.quarn-cnc" "$lasers" <<'PY'
import copy, json, sys
with open(sys.argv[1]) as f:
    project = json.load(f)
with open(sys.argv[2]) as f:
    template = json.load(f)["toolpaths"]["Profile 1"]
project["toolpaths"] = {}
for order, (name, operation) in enumerate([("Line 1", "Line"), ("Fill 1", "Fill")], start=1):
    t = copy.deepcopy(template)
    t["name"] = name
    t["creation_order"] = order
    t["shape_indices"] = [0, 1, 2]
    t["laser_ui_operation"] = operation
    t["params"] = {"type": "Laser", "operation": "CutThrough", "power": 60, "max_power_value": 1000,
                   "cut_speed": 600, "travel_speed": 3000, "passes": 1, "kerf_compensation": 0.1,
                   "air_assist": False, "dynamic_power": True}
    project["toolpaths"][name] = t
project["toolpath_visibility"] = {}
with open(sys.argv[3], "w") as f:
    json.dump(project, f)
PY

right_column() { state_value project right_column; }

# The shape indices of the listed rows, top to bottom, comma-separated.
rows() {
  python3 - "$state" <<'PY' 2>/dev/null
import json, sys
controls = json.load(open(sys.argv[1]))["controls"]
prefix = "toolpath_vector_row_"
rows = sorted((r["y"], name[len(prefix):]) for name, r in controls.items() if name.startswith(prefix))
print(",".join(index for _, index in rows))
PY
}
rows_are() { [[ $(rows) == "$1" ]]; }

# Drags row $1 onto the middle of row $2 in small steps.
drag_row() {
  local from to
  from=$(box_of "toolpath_vector_row_$1") || fail "no row $1: $(cat "$state")"
  to=$(centre_of "toolpath_vector_row_$2") || fail "no row $2: $(cat "$state")"
  read -r fx fy fw fh <<<"$from"
  local sx=$((fx + 30)) sy=$((fy + fh / 2)) tx=$((fx + 30)) ty=${to#* }
  hover "$sx" "$sy"
  xdotool mousedown --window "$window" 1
  wait_frames 2
  for step in 1 2 3 4 5 6 7 8; do
    hover $((sx + (tx - sx) * step / 8)) $((sy + (ty - sy) * step / 8))
  done
  wait_frames 2
  xdotool mouseup --window "$window" 1
  wait_frames 3
}

open_new_profile() {
  select_all_shapes
  click project_menu_Toolpaths
  click "project_menu_item_New Profile Toolpath"
  wait_for_value toolpath_settings project right_column
}

# 1. The rows of a new profile on all three rectangles.
open_project rows "$work/Three Rectangles.quarn-cnc"
resize_window 1400 1000 700 5
wait_for_state '"project_menu_Toolpaths":\{' || fail "no Toolpaths menu in the bar: $(cat "$state")"
retry_for 30 open_new_profile || fail "the new profile did not open: the right column shows '$(right_column)'"
select_all_shapes
wait_for_state '"toolpath_vector_row_2":\{' || { snapshot failure_rows; fail "no rows for the three shapes: $(cat "$state")"; }
scroll_to toolpath_vector_row_2
retry_for 10 rows_are "0,1,2" || fail "the rows should start as 0,1,2, they are $(rows)"
for attempt in 1 2 3; do
  scroll_to toolpath_vector_row_2
  drag_row 2 0
  retry_for 3 rows_are "2,0,1" && break
done
rows_are "2,0,1" || { snapshot failure_drag; fail "after dragging row 2 onto row 0 the rows are $(rows)"; }
shot rows
stop_program

# 2. A stored Line shows kerf and bridges; a stored Fill shows neither.
open_toolpaths_tab() {
  local box
  box=$(box_of right_column_tabs) || return 1
  read -r x y w h <<<"$box"
  click_at $((x + w * 3 / 4)) $((y + h / 2))
  wait_frames 2
  grep -q '"toolpath_row_Line 1":{' "$state"
}
open_row() {
  click "toolpath_row_$1"
  wait_frames 3
  [[ $(right_column) == toolpath_settings ]]
}
open_project lasers "$lasers"
resize_window 1400 1000 700 5
wait_for_state '"right_column_tabs":\{' || fail "no tab bar in the right column"
retry_for 30 open_toolpaths_tab || { snapshot failure_tab; fail "the toolpaths tab did not open: $(cat "$state")"; }
retry_for 30 open_row "Line 1" || { snapshot failure_line; fail "Line 1 did not open: $(cat "$state")"; }
wait_for_state '"toolpath_laser_tabs_group":\{' || { snapshot failure_line; fail "the Line lists no bridges: $(cat "$state")"; }
grep -q '"laser_kerf":{' "$state" || fail "the Line lists no kerf field: $(cat "$state")"
shot line
click toolpath_panel_back
wait_for_state_without '"toolpath_panel_back"' || fail "Back left the Line's panel open"
retry_for 30 open_toolpaths_tab || fail "the toolpaths tab did not come back: $(cat "$state")"
retry_for 30 open_row "Fill 1" || { snapshot failure_fill; fail "Fill 1 did not open: $(cat "$state")"; }
wait_for_state '"toolpath_laser_cut_group":\{' || { snapshot failure_fill; fail "the Fill shows no cut settings: $(cat "$state")"; }
wait_frames 2
if grep -q '"laser_kerf":{\|"toolpath_laser_tabs_group":{' "$state"; then
  fail "the Fill lists kerf or bridges: $(cat "$state")"
fi
shot fill
stop_program

end_session
echo "toolpath vector rows test passed: row 2 dragged onto row 0 gave 2,0,1; the Line shows kerf and bridges, the Fill neither; screenshots in $out"
