#!/usr/bin/env bash
# The Drawings tab in the real program on a private virtual display (Xvfb),
# driven like a person would and read through the test state file:
#  1. the four-rectangle project opens; the vector list names its rows
#     vector_row_0 … vector_row_3 in drawing order A, B, C, D
#     (drawings_dark.png);
#  2. row A is dragged by its grip onto row C: the drawing reads B, C, A, D
#     and one undo step was recorded;
#  3. a right click on a row opens its menu (row_menu.png); "Duplicate"
#     adds a copy named after the row;
#  4. "Add layer" lists "Layer 2";
#  5. reopened in the light theme (drawings_light.png).
# Screenshots are left in OUT_DIR.
#
# usage: drawings_tab_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
project="$work/Four Rectangles.quarn-cnc"
cp "$fixtures/Four Rectangles.quarn-cnc" "$project"

expect_shapes() {
  wait_for_shapes "$1" || { snapshot failure; fail "$2: expected $1, the drawing holds $(shapes)"; }
}

# Drags the grip of row $1 onto the middle of row $2 in small steps.
drag_row() {
  local from to
  from=$(centre_of "vector_row_grip_$1") || fail "no grip on row $1"
  to=$(centre_of "vector_row_$2") || fail "no row $2"
  local sx=${from% *} sy=${from#* } tx=${to% *} ty=${to#* }
  hover "$sx" "$sy"
  xdotool mousedown --window "$window" 1
  wait_frames 2
  for step in 1 2 3 4 5 6 7 8; do
    hover $((sx + (tx - sx) * step / 8)) $((sy + (ty - sy) * step / 8))
  done
  wait_frames 2
  [[ -e $out/dragging.png ]] || shot dragging
  xdotool mouseup --window "$window" 1
  wait_frames 2
}

open_project drawings_tab "$project"
expect_shapes "A,B,C,D" "opened"
for row in 0 1 2 3; do
  wait_for_state "\"vector_row_$row\":\\{" || { snapshot failure; fail "no row $row in the vector list"; }
done
shot drawings_dark
steps_before=$(state_value undo_steps) || fail "no undo steps in the state file"

# 2. A dragged onto C; retried when a drag did not take.
reordered() { shapes_are "B,C,A,D"; }
for attempt in 1 2 3; do
  drag_row 0 2
  retry_for 3 reordered && break
done
expect_shapes "B,C,A,D" "after dragging A onto C"
wait_for_value $((steps_before + 1)) undo_steps || fail "the reorder recorded $(state_value undo_steps) undo steps"

# 3. The row menu's Duplicate.
open_row_menu() {
  local box
  box=$(box_of vector_row_0) || fail "no row 0"
  read -r x y w h <<<"$box"
  click_at $((x + w / 2)) $((y + h / 2)) 3
  wait_for_state '"vector_menu_duplicate":\{'
}
retry_for 10 open_row_menu || { snapshot failure; fail "the row menu did not open"; }
shot_frames=2 shot row_menu
click vector_menu_duplicate
expect_shapes "B,C,A,D,B copy" "after duplicating B"

# 4. Add layer.
click layers_add
wait_for_state '"layer_Layer 2":\{' || { snapshot failure; fail "Add layer did not list Layer 2"; }
shot layers_added

# 5. The light theme.
stop_program
write_settings '{"theme": "light"}'
open_project drawings_tab_light "$project"
wait_for_state '"vector_row_3":\{' || { snapshot failure; fail "no vector list in the light theme"; }
shot drawings_light

stop_program
